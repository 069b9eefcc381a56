// The rule for where a user's pages are kept (see data_folder_place.h).
#include "host/data_folder_place.h"

#include "platform/atomic_file.h"
#include "platform/file_system.h"

namespace {

constexpr unsigned kUserFolderMode = 0700;

bool IsSystemFolder(const std::string& folder) { return folder.rfind("/usr/", 0) == 0; }

// $XDG_DATA_HOME when it is an absolute path, else ~/.local/share.
std::string UserDataHome() {
    const std::string xdg = EnvironmentValue("XDG_DATA_HOME");
    if (!xdg.empty() && xdg.front() == '/') return xdg;
    const std::string home = HomeFolder();
    return home.empty() ? std::string() : home + "/.local/share";
}

}  // namespace

std::string DataFolderParent(const std::string& moduleFolder) {
    if (!IsSystemFolder(moduleFolder) && platform::IsWritableOwnFolder(moduleFolder))
        return moduleFolder;
    const std::string home = UserDataHome();
    if (home.empty()) return {};
    const std::string folder = home + "/pathmere";
    return MakeFolders(folder, kUserFolderMode) == 0 ? folder : std::string();
}
