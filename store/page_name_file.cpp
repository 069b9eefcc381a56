// The page-name file of a group (see page_name_file.h).
#include "store/page_name_file.h"

#include <cstdio>

#include "platform/ini_file.h"

namespace {

constexpr const char* kPageNameSection = "main";
constexpr size_t kPageNameRoom = kPageNameMaxLength + 1;

std::string NumberKey(int maskNumber) {
    char key[16];
    std::snprintf(key, sizeof key, "%d", maskNumber);
    return key;
}

}  // namespace

bool CPageNameFile::WriteName(int maskNumber, const char* pageName) const {
    return WriteProfileString(m_path, kPageNameSection, NumberKey(maskNumber), pageName);
}

std::string CPageNameFile::ReadName(int maskNumber) const {
    return GetProfileString(m_path, kPageNameSection, NumberKey(maskNumber), "", kPageNameRoom);
}
