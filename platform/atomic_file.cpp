// POSIX side of atomic_file.h: open/read/write/fsync/rename/flock, each
// retried on EINTR.
#include "platform/atomic_file.h"

#include <fcntl.h>
#include <pwd.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <vector>

#include "platform/file_writes.h"

namespace {

int OpenRetrying(const char* path, int flags, mode_t mode) {
    int fd;
    do {
        fd = ::open(path, flags | O_CLOEXEC, mode);
    } while (fd < 0 && errno == EINTR);
    return fd;
}

int WriteAll(int fd, std::string_view data) {
    const char* p = data.data();
    size_t left = data.size();
    while (left > 0) {
        ssize_t n = platform::FileWrites().write(fd, p, left);
        if (n < 0) {
            if (errno == EINTR) continue;
            return errno;
        }
        p += n;
        left -= static_cast<size_t>(n);
    }
    return 0;
}

int SyncRetrying(int fd) {
    while (platform::FileWrites().fsync(fd) != 0) {
        if (errno != EINTR) return errno;
    }
    return 0;
}

std::string ParentFolder(const std::string& path) {
    size_t slash = path.find_last_of('/');
    if (slash == std::string::npos) return ".";
    if (slash == 0) return "/";
    return path.substr(0, slash);
}

}  // namespace

int ReadWholeFile(const std::string& path, std::string* out, size_t maxBytes) {
    out->clear();
    int fd = OpenRetrying(path.c_str(), O_RDONLY | O_NOFOLLOW, 0);
    if (fd < 0) return errno;
    int result = 0;
    char buffer[16384];
    for (;;) {
        ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0) {
            if (errno == EINTR) continue;
            result = errno;
            break;
        }
        if (n == 0) break;
        if (out->size() + static_cast<size_t>(n) > maxBytes) {
            result = EFBIG;
            break;
        }
        out->append(buffer, static_cast<size_t>(n));
    }
    ::close(fd);
    if (result != 0) out->clear();
    return result;
}

int ReplaceFileContents(const std::string& path, const std::string& tempPath,
                        std::string_view data) {
    // A fresh file: whatever lies at tempPath (a leftover, or a link planted
    // there) is removed first, and never written through.
    if (::unlink(tempPath.c_str()) != 0 && errno != ENOENT) return errno;
    int fd = OpenRetrying(tempPath.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW, 0600);
    if (fd < 0) return errno;
    int result = WriteAll(fd, data);
    if (result == 0) result = SyncRetrying(fd);
    if (::close(fd) != 0 && result == 0 && errno != EINTR) result = errno;
    if (result == 0 && platform::FileWrites().rename(tempPath.c_str(), path.c_str()) != 0)
        result = errno;
    if (result != 0) {
        ::unlink(tempPath.c_str());
        return result;
    }
    // Make the rename itself durable. A failure here does not undo the
    // replacement, which is already visible to every reader.
    int folder = OpenRetrying(ParentFolder(path).c_str(), O_RDONLY | O_DIRECTORY, 0);
    if (folder >= 0) {
        SyncRetrying(folder);
        ::close(folder);
    }
    return 0;
}

int MakeFolders(const std::string& path, unsigned mode) {
    if (path.empty()) return ENOENT;
    struct stat st;
    if (::stat(path.c_str(), &st) == 0) return S_ISDIR(st.st_mode) ? 0 : ENOTDIR;
    std::string parent = ParentFolder(path);
    if (parent != path && parent != "." && parent != "/") {
        int result = MakeFolders(parent, mode);
        if (result != 0) return result;
    }
    if (::mkdir(path.c_str(), static_cast<mode_t>(mode)) != 0 && errno != EEXIST) return errno;
    return 0;
}

std::string EnvironmentValue(const char* name) {
    const char* value = std::getenv(name);
    return value ? std::string(value) : std::string();
}

std::string HomeFolder() {
    std::string home = EnvironmentValue("HOME");
    if (!home.empty()) return home;
    long size = ::sysconf(_SC_GETPW_R_SIZE_MAX);
    std::vector<char> buffer(size > 0 ? static_cast<size_t>(size) : 16384);
    struct passwd entry;
    struct passwd* found = nullptr;
    if (::getpwuid_r(::getuid(), &entry, buffer.data(), buffer.size(), &found) == 0 && found &&
        found->pw_dir)
        return found->pw_dir;
    return std::string();
}

CFileLock::CFileLock(const std::string& lockPath) {
    int fd = OpenRetrying(lockPath.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW, 0600);
    if (fd < 0) {
        m_error = errno;
        return;
    }
    while (::flock(fd, LOCK_EX) != 0) {
        if (errno != EINTR) {
            m_error = errno;
            ::close(fd);
            return;
        }
    }
    m_fd = fd;
}

CFileLock::~CFileLock() {
    if (m_fd >= 0) ::close(m_fd);  // closing the only descriptor releases the flock
}
