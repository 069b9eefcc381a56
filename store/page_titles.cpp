// The page-title file of a group (see page_titles.h; bytes in
// docs/formats-titles.md).
#include "store/page_titles.h"

#include <cstring>

#include "platform/atomic_file.h"
#include "platform/file_seam.h"
#include "platform/file_system.h"
#include "platform/le_coding.h"
#include "services/error_log.h"
#include "store/group_keys.h"
#include "store/store_enumeration.h"

namespace {

// The four magic bytes open every file; DecodeTitles returns no entries when they differ.
constexpr char kMagic[4] = {'P', 'M', 'T', 'I'};
constexpr uint16_t kVersion = 1;
// Magic plus the 16-bit version: 6 bytes before the first entry.
constexpr size_t kHeaderBytes = sizeof kMagic + 2;
// A file never needs more than 256 entries of at most 532 bytes each.
constexpr size_t kLargestFile = 256 * 600;
constexpr char kTitlesExtension[] = ".titles";

// UTF-8 continuation bytes have the bit form 10xxxxxx, so masking the top two bits gives 0x80.
bool IsContinuationByte(char c) { return (static_cast<uint8_t>(c) & 0xC0) == 0x80; }

}  // namespace

// The page-name extension is swapped for the titles extension when the path ends with it;
// otherwise the titles extension is added to the whole path.
std::string TitleFileOf(const std::string& pageNameFile) {
    std::string path = pageNameFile;
    if (path.ends_with(kPageNameExtension))
        path.resize(path.size() - std::strlen(kPageNameExtension));
    return path + kTitlesExtension;
}

std::string CutTitle(std::string_view title) {
    if (title.size() <= kPageTitleMaxBytes) return std::string(title);
    size_t end = kPageTitleMaxBytes;
    while (end > 0 && IsContinuationByte(title[end])) --end;
    return std::string(title.substr(0, end));
}

std::string EncodeTitles(const std::vector<PageTitle>& entries) {
    std::string bytes(kMagic, sizeof kMagic);
    le::PutFixed16(&bytes, kVersion);
    for (const PageTitle& entry : entries) {
        const std::string title = CutTitle(entry.title);
        const auto captured = static_cast<uint64_t>(entry.captured);
        le::PutFixed16(&bytes, entry.maskNumber);
        le::PutFixed32(&bytes, entry.pageKey);
        le::PutFixed32(&bytes, static_cast<uint32_t>(captured));
        le::PutFixed32(&bytes, static_cast<uint32_t>(captured >> 32));
        le::PutFixed32(&bytes, entry.wordCount);
        // CutTitle keeps the length at or below 512, so it fits the 16-bit field.
        le::PutFixed16(&bytes, static_cast<uint16_t>(title.size()));
        bytes += title;
    }
    return bytes;
}

std::vector<PageTitle> DecodeTitles(std::string_view bytes) {
    std::vector<PageTitle> entries;
    const auto* p = reinterpret_cast<const uint8_t*>(bytes.data());
    const uint8_t* const end = p + bytes.size();
    uint16_t version = 0;
    if (bytes.size() < kHeaderBytes ||
        bytes.substr(0, sizeof kMagic) != std::string_view(kMagic, 4))
        return entries;
    p += sizeof kMagic;
    // A file of any other version gives no entries rather than misread ones.
    if (!le::GetFixed16(&p, end, &version) || version != kVersion) return entries;
    while (p < end) {
        PageTitle entry;
        uint32_t low = 0, high = 0;
        uint16_t length = 0;
        // A field cut short ends decoding; the entries already decoded are kept.
        if (!le::GetFixed16(&p, end, &entry.maskNumber) ||
            !le::GetFixed32(&p, end, &entry.pageKey) || !le::GetFixed32(&p, end, &low) ||
            !le::GetFixed32(&p, end, &high) || !le::GetFixed32(&p, end, &entry.wordCount) ||
            !le::GetFixed16(&p, end, &length))
            break;
        // An out-of-range mask number, an overlong title or a title running past the end counts as
        // damage and ends decoding here.
        if (entry.maskNumber > 255 || length > kPageTitleMaxBytes ||
            static_cast<size_t>(end - p) < length)
            break;
        entry.captured = static_cast<int64_t>((uint64_t{high} << 32) | low);
        entry.title.assign(reinterpret_cast<const char*>(p), length);
        p += length;
        entries.push_back(std::move(entry));
    }
    return entries;
}

std::vector<PageTitle> ReadTitleFile(const std::string& path) {
    std::string bytes;
    // Any read failure gives an empty list, which callers treat like a file with no entries.
    if (ReadWholeFile(path, &bytes, kLargestFile) != 0) return {};
    return DecodeTitles(bytes);
}

bool WriteTitleFile(const std::string& path, const std::vector<PageTitle>& entries) {
    int error = 0;
    // An empty list removes the file instead of writing a header-only file; otherwise the new
    // bytes replace the file by way of a temporary beside it.
    if (entries.empty() ? platform::RemoveFile(path, &error)
                        : ReplaceFileContents(path, path + ".tmp", EncodeTitles(entries)) == 0)
        return true;
    LogError("Unable to write the page title file %s", path.c_str());
    return false;
}

bool RemoveTitle(const std::string& path, uint16_t maskNumber) {
    std::vector<PageTitle> entries = ReadTitleFile(path);
    const size_t before = entries.size();
    std::erase_if(entries, [&](const PageTitle& e) { return e.maskNumber == maskNumber; });
    // When nothing matched, the file is left untouched and the call succeeds.
    return entries.size() == before || WriteTitleFile(path, entries);
}

bool RemoveBucketTitleFiles(const std::string& folder, uint32_t bucketNumber) {
    return RemoveBucketFilesOf(folder, bucketNumber, kPagesKeyMark, kTitlesExtension,
                               "page title file");
}
