// File-system operations over POSIX calls. See file_system.h.
#include "platform/file_system.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace platform {

namespace {

int OpenRetrying(const std::string& path, int flags, mode_t mode) {
    int fd;
    do {
        fd = ::open(path.c_str(), flags | O_NOFOLLOW | O_CLOEXEC, mode);
    } while (fd < 0 && errno == EINTR);
    return fd;
}

}  // namespace

bool CreateFolder(const std::string& path, unsigned mode) {
    return ::mkdir(path.c_str(), static_cast<mode_t>(mode)) == 0;
}

std::FILE* OpenPrivateFile(const std::string& path, int* error) {
    int fd = OpenRetrying(path, O_RDWR | O_CREAT, 0600);
    if (fd < 0 && errno == EACCES) {
        // Writable but not readable: the owner gets both, as a read-only
        // attribute would be cleared.
        const int writeOnly = OpenRetrying(path, O_WRONLY, 0);
        if (writeOnly >= 0) {
            struct stat st;
            if (::fstat(writeOnly, &st) == 0 && S_ISREG(st.st_mode))
                ::fchmod(writeOnly, (st.st_mode & 0700) | S_IRUSR | S_IWUSR);
            ::close(writeOnly);
            fd = OpenRetrying(path, O_RDWR, 0);
        } else {
            errno = EACCES;
        }
    }
    if (fd < 0) {
        *error = errno;
        return nullptr;
    }
    struct stat st;
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        *error = S_ISDIR(st.st_mode) ? EISDIR : EPERM;
        ::close(fd);
        return nullptr;
    }
    if ((st.st_mode & 077) != 0) ::fchmod(fd, st.st_mode & 07700);
    std::FILE* file = ::fdopen(fd, "r+b");
    if (!file) {
        *error = errno;
        ::close(fd);
    }
    return file;
}

bool RemoveFile(const std::string& path, int* error) {
    if (::unlink(path.c_str()) == 0 || errno == ENOENT) return true;
    *error = errno;
    return false;
}

std::string CheckOwnFolder(const std::string& path, FolderPrivacy privacy) {
    struct stat st;
    if (::lstat(path.c_str(), &st) != 0)
        return std::string("cannot be used: ") + std::strerror(errno);
    if (S_ISLNK(st.st_mode)) return "is a link (a folder is needed)";
    if (!S_ISDIR(st.st_mode)) return "is not a folder";
    char text[96];
    if (st.st_uid != ::geteuid()) {
        std::snprintf(text, sizeof text, "is owned by another user (uid %u)",
                      static_cast<unsigned>(st.st_uid));
        return text;
    }
    const mode_t refused = privacy == FolderPrivacy::kPrivate ? 077 : 022;
    if ((st.st_mode & refused) != 0) {
        std::snprintf(
            text, sizeof text, "is open to other users (mode %04o; %s)",
            static_cast<unsigned>(st.st_mode & 07777),
            privacy == FolderPrivacy::kPrivate ? "0700 is needed" : "others may not write to it");
        return text;
    }
    return "";
}

bool IsWritableOwnFolder(const std::string& path) {
    struct stat st;
    if (::stat(path.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return false;
    return st.st_uid == ::geteuid() && ::faccessat(AT_FDCWD, path.c_str(), W_OK, AT_EACCESS) == 0;
}

namespace {

FileStamp StampOfInfo(const struct stat& info) {
    FileStamp stamp;
    stamp.device = static_cast<uint64_t>(info.st_dev);
    stamp.inode = static_cast<uint64_t>(info.st_ino);
    stamp.size = static_cast<int64_t>(info.st_size);
    stamp.modifiedNs = int64_t{info.st_mtim.tv_sec} * 1000000000 + info.st_mtim.tv_nsec;
    stamp.changedNs = int64_t{info.st_ctim.tv_sec} * 1000000000 + info.st_ctim.tv_nsec;
    return stamp;
}

}  // namespace

bool IsPrivateFileAt(const std::string& path, std::FILE* file, FileStamp* stamp) {
    struct stat atPath {
    }, open{};
    if (!file || ::lstat(path.c_str(), &atPath) != 0 || ::fstat(::fileno(file), &open) != 0)
        return false;
    const bool same = S_ISREG(atPath.st_mode) && (atPath.st_mode & 077) == 0 &&
                      (atPath.st_mode & 0600) == 0600 && atPath.st_dev == open.st_dev &&
                      atPath.st_ino == open.st_ino;
    if (same && stamp) *stamp = StampOfInfo(open);
    return same;
}

size_t ReadFileAt(std::FILE* file, int64_t offset, void* data, size_t size) {
    if (!file || offset < 0) return 0;
    size_t got = 0;
    while (got < size) {
        const ssize_t n = ::pread(::fileno(file), static_cast<char*>(data) + got, size - got,
                                  static_cast<off_t>(offset + static_cast<int64_t>(got)));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        got += static_cast<size_t>(n);
    }
    return got;
}

FileStamp StampOf(std::FILE* file) {
    struct stat info {};
    if (!file || ::fstat(::fileno(file), &info) != 0) return FileStamp();
    return StampOfInfo(info);
}

FileStamp StampOfPath(const std::string& path) {
    struct stat info {};
    if (::lstat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) return FileStamp();
    return StampOfInfo(info);
}

}  // namespace platform
