// The page-name file of a group (see page_name_file.h).
#include "store/page_name_file.h"

#include <charconv>
#include <cstring>

#include "platform/atomic_file.h"
#include "platform/file_system.h"
#include "platform/ini_file.h"
#include "services/error_log.h"
#include "store/durable_batch.h"
#include "store/group_keys.h"
#include "store/group_trust.h"
#include "store/kept_page_names.h"
#include "store/page_name_sums.h"
#include "store/store_enumeration.h"

namespace {

constexpr size_t kPageNameRoom = kPageNameMaxLength + 1;

std::string NumberKey(int maskNumber) {
    char key[16];
    const auto written = std::to_chars(key, key + sizeof key, maskNumber);
    return std::string(key, written.ptr);
}

}  // namespace

std::vector<std::string> PageNameFilesOfBucket(const std::string& folder, uint32_t bucketNumber) {
    return BucketFilesOf(folder, bucketNumber, kPagesKeyMark, kPageNameExtension);
}

bool RemoveBucketPageNameFiles(const std::string& folder, uint32_t bucketNumber) {
    const bool names = RemoveBucketFilesOf(folder, bucketNumber, kPagesKeyMark, kPageNameExtension,
                                           "page-name file");
    return RemoveBucketNameSums(folder, bucketNumber) && names;
}

bool RemovePageNameFile(const std::string& path) {
    int error = 0;
    // The sums first: sums left without their names would judge the next.
    return RemoveNameSums(path) && platform::RemoveFile(path, &error);
}

bool ReplacePageNames(const std::string& path,
                      const std::vector<std::pair<int, std::string>>& names) {
    const std::string text = PageNameFileText(names);
    if (text.empty()) return RemovePageNameFile(path);
    if (!RemoveNameSums(path) || ReplaceFileContents(path, path + ".tmp", text) != 0) return false;
    PageNameSums sums;
    for (const auto& [number, name] : names) sums.Note(number, name);
    SaveNameSums(path, sums);  // without them the names are judged as before
    return true;
}

bool WritePageNames(const std::string& path,
                    const std::vector<std::pair<int, std::string>>& names) {
    std::string content;
    if (!ReadProfileForRewrite(path, &content)) return false;
    PageNameSums sums;
    // Names written before their sums are judged as before.
    if (!ReadNameSums(path, &sums)) sums.complete = content.empty();
    for (const auto& [number, name] : names)
        if (!SetProfileLine(&content, kPageNameSection, NumberKey(number), name)) return false;
    if (!RemoveNameSums(path) || ReplaceFileContents(path, path + ".tmp", content) != 0)
        return false;
    for (const auto& [number, name] : names) sums.Note(number, name);
    SaveNameSums(path, sums);  // without them the names are judged as before
    return true;
}

bool CPageNameFile::WriteName(int maskNumber, const char* pageName) const {
    // Inside a durable batch the name waits for the batch's sync round.
    // (A name the file cannot hold is refused here, as the write would.)
    CDurableBatch* batch = CDurableBatch::KeepingNames();
    if (batch && std::strpbrk(pageName, "\r\n") == nullptr) {
        batch->KeepName(m_path, maskNumber, pageName);
        return true;
    }
    if (WritePageNames(m_path, {{maskNumber, pageName}})) return true;
    // Without its name the page cannot be found: its page record counts it as
    // not saved.
    LogError("Unable to write the page name file %s", m_path.c_str());
    return false;
}

std::string CPageNameFile::ReadName(int maskNumber) const {
    std::string waiting;
    if (const CDurableBatch* batch = CDurableBatch::KeepingNames();
        batch && batch->WaitingName(m_path, maskNumber, &waiting))
        return waiting.substr(0, kPageNameRoom - 1);
    return KeptPageNames().Find(m_path)->Get(NumberKey(maskNumber), "", kPageNameRoom);
}

const CProfileSection& CPageNameSnapshot::Names() const {
    if (!m_names) m_names = KeptPageNames().Find(m_path);
    return *m_names;
}

std::string CPageNameSnapshot::ReadName(int maskNumber) const {
    return Names().Get(NumberKey(maskNumber), "", kPageNameRoom);
}

bool CPageNameSnapshot::HasName(int maskNumber) const {
    return Names().HasValue(NumberKey(maskNumber));
}
