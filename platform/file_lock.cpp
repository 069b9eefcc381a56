// Lock files over flock(): folder checks, safe file names, locking that
// survives signals. See file_lock.h.
#include "platform/file_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>

namespace platform {

namespace {

// Opens folder as a directory without following a final link and checks it.
int OpenPrivateFolder(const std::string& folder, int* error) {
    // mkdir creates the folder as private (mode 0700, less the umask); an existing folder is
    // accepted here and checked below.
    if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) {
        *error = errno;
        return -1;
    }
    // O_NOFOLLOW refuses a symbolic link as the last component, and O_DIRECTORY refuses anything
    // but a directory.
    int dir = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (dir < 0) {
        *error = errno;
        return -1;
    }
    struct stat st;
    // Checking the open descriptor rather than the path means the folder judged is the one later
    // used through openat, even if the path is replaced meanwhile.
    if (::fstat(dir, &st) != 0) {
        *error = errno;
        ::close(dir);
        return -1;
    }
    // The folder must be a directory owned by the effective user; mode & 077 in IsPrivateFolder
    // then rejects it if any group or other bit is set, so 0700 passes and 0750 fails.
    if (!IsPrivateFolder(S_ISDIR(st.st_mode), st.st_uid, st.st_mode, ::geteuid())) {
        *error = EPERM;
        ::close(dir);
        return -1;
    }
    return dir;
}

bool IsSafeNameByte(unsigned char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '.' ||
           c == '_' || c == '-';
}

}  // namespace

std::string UserLockFolder(const std::string& dataFolder) {
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    if (runtime && runtime[0] == '/') return runtime;
    // When XDG_RUNTIME_DIR is unset or not absolute, a data folder "/home/u/app/data" gives
    // "/home/u/app/locks"; a data folder with no slash falls back to a per-user folder under /tmp.
    const size_t slash = dataFolder.find_last_of('/');
    if (slash != std::string::npos) return dataFolder.substr(0, slash) + "/locks";
    return "/tmp/pathmere-" + std::to_string(::geteuid());
}

// Bytes other than letters, digits, '.', '_' and '-' become %XX, '%' included, so distinct lock
// names give distinct file names: "db/main" gives "pathmere-db%2Fmain.lock".
std::string LockFileName(const std::string& lockName) {
    static const char kHex[] = "0123456789ABCDEF";
    std::string name = "pathmere-";
    for (unsigned char c : lockName) {
        if (IsSafeNameByte(c)) {
            name += static_cast<char>(c);
        } else {
            name += '%';
            name += kHex[c >> 4];
            name += kHex[c & 15];
        }
    }
    return name + ".lock";
}

bool IsPrivateFolder(bool isDirectory, uint32_t ownerUid, uint32_t mode, uint32_t myUid) {
    return isDirectory && ownerUid == myUid && (mode & 077) == 0;
}

LockFileOpening OpenLockFileIn(const std::string& folder, const std::string& lockName) {
    LockFileOpening result;
    int dir = OpenPrivateFolder(folder, &result.error);
    if (dir < 0) return result;
    const std::string file = LockFileName(lockName);
    int fd = -1;
    // Create, or open what another process created; retry if it vanished
    // between the two calls.
    for (int attempt = 0; attempt < 4 && fd < 0; ++attempt) {
        // O_EXCL separates a file this call created from one that already existed, which
        // result.existed reports.
        fd = ::openat(dir, file.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (fd >= 0) {
            result.existed = false;
            break;
        }
        if (errno != EEXIST) break;
        // O_NONBLOCK stops a FIFO at that name from making the open wait; the S_ISREG check below
        // then rejects it.
        fd = ::openat(dir, file.c_str(), O_RDWR | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK);
        if (fd >= 0) {
            result.existed = true;
        } else if (errno != ENOENT) {
            break;
        }
    }
    if (fd < 0) {
        result.error = errno;
        ::close(dir);
        return result;
    }
    ::close(dir);
    struct stat st;
    // Only a regular file is accepted; anything else gives EPERM and is closed.
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        result.error = EPERM;
        ::close(fd);
        return result;
    }
    result.descriptor = fd;
    result.error = 0;
    return result;
}

LockFileOpening OpenNamedLockFile(const std::string& lockName) {
    return OpenLockFileIn(UserLockFolder(), lockName);
}

LockFileOpening OpenPrivateLockFile() {
    LockFileOpening result;
    int dir = OpenPrivateFolder(UserLockFolder(), &result.error);
    if (dir < 0) return result;
    // O_TMPFILE makes an unnamed file in the folder, so no other process can open it by name, and
    // the file goes away when its last descriptor closes.
    int fd = ::openat(dir, ".", O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
    if (fd < 0) result.error = errno;
    ::close(dir);
    result.descriptor = fd;
    return result;
}

bool IsLockFileCurrent(int descriptor, const std::string& folder, const std::string& lockName) {
    struct stat open, named;
    if (::fstat(descriptor, &open) != 0) return false;
    const std::string path = folder + "/" + LockFileName(lockName);
    if (::lstat(path.c_str(), &named) != 0) return false;
    // Matching device and inode show that the name still leads to the open file; lstat does not
    // follow a link, so a link at the name never matches, and a removed or replaced file gives
    // false.
    return open.st_dev == named.st_dev && open.st_ino == named.st_ino;
}

void WriteLockHolder(int descriptor, int processId) {
    // Best effort: the lock does not depend on it. Every id is written at the
    // same width (blanks before it, a newline after), over the old one, so
    // that the file keeps its length and its block at every holding and a
    // reader sees one whole id or the other.
    char text[24];
    // The format pads to ten characters, so any id from 0 to 2147483647 takes exactly 11 bytes
    // with the newline.
    const int length = std::snprintf(text, sizeof text, "%10d\n", processId);
    (void)::pwrite(descriptor, text, static_cast<size_t>(length), 0);
}

int ReadLockHolder(int descriptor) {
    char text[24] = {};
    // text is zero-filled and at most 23 bytes are read, so it stays terminated; strtol skips the
    // leading blanks.
    const ssize_t got = ::pread(descriptor, text, sizeof text - 1, 0);
    if (got <= 0) return 0;
    const long id = std::strtol(text, nullptr, 10);
    // 0 stands for no usable holder: nothing was read, or the value is not a positive id in range.
    return id > 0 && id < 0x7FFFFFFF ? static_cast<int>(id) : 0;
}

int LockExclusive(int descriptor) {
    // flock is retried after EINTR so that a signal does not turn into a failed lock.
    while (::flock(descriptor, LOCK_EX) != 0) {
        if (errno != EINTR) return errno;
    }
    return 0;
}

int TryLockExclusive(int descriptor) {
    while (::flock(descriptor, LOCK_EX | LOCK_NB) != 0) {
        // A lock held elsewhere gives kLockBusy instead of an errno value.
        if (errno == EWOULDBLOCK) return kLockBusy;
        if (errno != EINTR) return errno;
    }
    return 0;
}

int Unlock(int descriptor) {
    while (::flock(descriptor, LOCK_UN) != 0) {
        if (errno != EINTR) return errno;
    }
    return 0;
}

void CloseDescriptor(int descriptor) {
    // Negative descriptors are ignored, so the -1 of a failed opening may be passed here.
    if (descriptor >= 0) ::close(descriptor);
}

}  // namespace platform
