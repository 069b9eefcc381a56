// File-system operations over POSIX calls. See file_system.h.
#include "platform/file_system.h"

#include <sys/stat.h>

namespace platform {

bool CreateFolder(const std::string& path, unsigned mode) {
    return ::mkdir(path.c_str(), static_cast<mode_t>(mode)) == 0;
}

bool MakeOwnerReadWrite(const std::string& path) {
    struct stat st;
    if (::stat(path.c_str(), &st) != 0) return false;
    const mode_t wanted = S_IRUSR | S_IWUSR;
    if ((st.st_mode & wanted) == wanted) return true;
    return ::chmod(path.c_str(), (st.st_mode & 07777) | wanted) == 0;
}

}  // namespace platform
