// The sums file of a page-name file (see page_name_sums.h).
#include "store/page_name_sums.h"

#include <algorithm>
#include <cerrno>

#include "dictionary/page_table.h"
#include "platform/atomic_file.h"
#include "platform/crc32.h"
#include "platform/file_system.h"
#include "platform/le_coding.h"
#include "store/group_keys.h"
#include "store/store_enumeration.h"

namespace {

constexpr std::string_view kMagic("PMNS\x01", 5);
// This is the only flag bit. DecodeNameSums rejects a file that has any other bit set.
constexpr uint8_t kComplete = 1;
// Magic, flags, count, a number and a sum per page, the file's own sum.
constexpr size_t kLongestFile = kMagic.size() + 1 + 2 + CDictionaryMaskTable::kCapacity * 6 + 4;

}  // namespace

PageNameSums::Verdict PageNameSums::Judge(int number, std::string_view name) const {
    const auto sum = sums.find(number);
    // With no sum for this number, complete sums mean the writer never wrote a name there.
    // Incomplete sums cannot tell.
    if (sum == sums.end()) return complete ? Verdict::kNotAsWritten : Verdict::kUnknown;
    return sum->second == Crc32(name) ? Verdict::kAsWritten : Verdict::kNotAsWritten;
}

std::optional<std::string> PageNameSums::Mend(int number, std::string_view name) const {
    const auto sum = sums.find(number);
    if (sum == sums.end()) return std::nullopt;
    // The result is used as the index of the one bit whose flip makes name match the stored sum,
    // negative when there is none.
    const int64_t bit = Crc32OneBitFrom(name, sum->second);
    if (bit < 0) return std::nullopt;
    std::string mended(name);
    // The bit index counts from the first byte, low bit first. For example, bit 13 flips the mask
    // 0x20 in byte 1.
    mended[static_cast<size_t>(bit / 8)] ^= static_cast<char>(1 << (bit % 8));
    // A name holds no line break and no zero byte.
    if (mended.find_first_of(std::string_view("\n\0", 2)) != std::string::npos) return std::nullopt;
    return mended;
}

void PageNameSums::Note(int number, std::string_view name) { sums[number] = Crc32(name); }

std::string NameSumsFileOf(const std::string& pageNameFile) {
    std::string path = pageNameFile;
    // A path without the page-name extension keeps its whole name and just gets the sums extension
    // added.
    if (path.ends_with(kPageNameExtension))
        path.resize(path.size() - std::char_traits<char>::length(kPageNameExtension));
    return path + kPageNameSumsExtension;
}

std::string EncodeNameSums(const PageNameSums& sums) {
    std::string out(kMagic);
    out.push_back(static_cast<char>(sums.complete ? kComplete : 0));
    le::PutFixed16(&out, static_cast<uint16_t>(sums.sums.size()));
    // std::map walks numbers in rising order, which DecodeNameSums requires. Each number is
    // narrowed to 16 bits.
    for (const auto& [number, sum] : sums.sums) {
        le::PutFixed16(&out, static_cast<uint16_t>(number));
        le::PutFixed32(&out, sum);
    }
    // The trailing CRC covers every byte before it, the magic included.
    le::PutFixed32(&out, Crc32(out));
    return out;
}

bool DecodeNameSums(std::string_view bytes, PageNameSums* sums) {
    if (bytes.size() < kMagic.size() + 4 || !bytes.starts_with(kMagic)) return false;
    const std::string_view body = bytes.substr(0, bytes.size() - 4);
    const auto* p = reinterpret_cast<const uint8_t*>(bytes.data());
    // The whole-file sum is checked before any field is parsed, so a cut or flipped file fails
    // here.
    if (le::DecodeFixed32(p + body.size()) != Crc32(body)) return false;
    const uint8_t* const end = p + body.size();
    p += kMagic.size();
    uint8_t flags = 0;
    uint16_t count = 0;
    // Unknown flag bits mean another format: refused.
    if (!le::GetByte(&p, end, &flags) || (flags & ~kComplete) != 0 ||
        !le::GetFixed16(&p, end, &count))
        return false;
    // Entries are parsed into a local copy, so *sums is left untouched when decoding fails.
    PageNameSums read;
    read.complete = (flags & kComplete) != 0;
    int last = -1;
    for (uint16_t i = 0; i < count; ++i) {
        uint16_t number = 0;
        uint32_t sum = 0;
        if (!le::GetFixed16(&p, end, &number) || !le::GetFixed32(&p, end, &sum)) return false;
        // In the writer's order: rising numbers of the table's range.
        if (number <= last || number >= CDictionaryMaskTable::kCapacity) return false;
        last = number;
        read.sums.emplace(number, sum);
    }
    // Bytes left over between the last entry and the file sum mean the count was wrong.
    if (p != end) return false;
    *sums = std::move(read);
    return true;
}

bool ReadNameSums(const std::string& pageNameFile, PageNameSums* sums) {
    std::string bytes;
    // kLongestFile caps the read at the size of a full table's sums.
    return ReadWholeFile(NameSumsFileOf(pageNameFile), &bytes, kLongestFile) == 0 &&
           DecodeNameSums(bytes, sums);
}

bool SaveNameSums(const std::string& pageNameFile, const PageNameSums& sums) {
    const std::string path = NameSumsFileOf(pageNameFile);
    // The new sums are written to a .tmp file first and then replace the old file, without a sync.
    return ReplaceFileContentsUnsynced(path, path + ".tmp", EncodeNameSums(sums)) == 0;
}

bool RemoveNameSums(const std::string& pageNameFile) {
    int error = 0;
    // The error code is not looked at; only the returned result is passed on.
    return platform::RemoveFile(NameSumsFileOf(pageNameFile), &error);
}

bool RemoveBucketNameSums(const std::string& folder, uint32_t bucketNumber) {
    return RemoveBucketFilesOf(folder, bucketNumber, kPagesKeyMark, kPageNameSumsExtension,
                               "page-name sums file");
}
