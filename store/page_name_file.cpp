// The page-name file of a group (see page_name_file.h).
#include "store/page_name_file.h"

#include <algorithm>
#include <charconv>

#include "platform/file_seam.h"
#include "platform/ini_file.h"
#include "services/error_log.h"
#include "store/group_keys.h"
#include "store/kept_page_names.h"

namespace {

constexpr size_t kPageNameRoom = kPageNameMaxLength + 1;

std::string NumberKey(int maskNumber) {
    char key[16];
    const auto written = std::to_chars(key, key + sizeof key, maskNumber);
    return std::string(key, written.ptr);
}

}  // namespace

std::vector<std::string> PageNameFilesOfBucket(const std::string& folder, uint32_t bucketNumber) {
    const std::string prefix = std::to_string(bucketNumber) + "_" + kPagesKeyMark;
    std::vector<std::string> names, files;
    platform::FileSystem().List(folder, &names);  // none: nothing to name
    for (const std::string& name : names)
        if (name.starts_with(prefix) && name.ends_with(".ini"))
            files.push_back(folder + "/" + name);
    std::sort(files.begin(), files.end());
    return files;
}

bool CPageNameFile::WriteName(int maskNumber, const char* pageName) const {
    if (WriteProfileString(m_path, kPageNameSection, NumberKey(maskNumber), pageName)) return true;
    // Without its name the page cannot be found: its page record counts it as
    // not saved.
    LogError("Unable to write the page name file %s", m_path.c_str());
    return false;
}

std::string CPageNameFile::ReadName(int maskNumber) const {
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
