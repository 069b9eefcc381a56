// Whole files over the current file system (platform/file_seam.h), and the
// lock file's flock, retried on EINTR. See atomic_file.h.
#include "platform/atomic_file.h"

#include <fcntl.h>
#include <pwd.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <vector>

#include "platform/file.h"

namespace {

int OpenRetrying(const char* path, int flags, mode_t mode) {
    int fd;
    do {
        fd = ::open(path, flags | O_CLOEXEC, mode);
    } while (fd < 0 && errno == EINTR);
    return fd;
}

std::string ParentFolder(const std::string& path) {
    size_t slash = path.find_last_of('/');
    if (slash == std::string::npos) return ".";
    if (slash == 0) return "/";
    return path.substr(0, slash);
}

enum class Flush { kToDisk, kNo };

// Writes data into a file made anew at tempPath and, when asked, flushes it
// to disk.
int WriteNewFile(const std::string& tempPath, std::string_view data, Flush flush) {
    platform::CFile file;
    int result = file.Open(tempPath, platform::OpenMode::kCreateNew);
    if (result != 0) return result;
    result = file.WriteAt(0, data.data(), data.size());
    if (result == 0 && flush == Flush::kToDisk) result = file.Sync();
    const int closed = file.Close();
    return result != 0 ? result : closed;
}

}  // namespace

int ReadWholeFile(const std::string& path, std::string* out, size_t maxBytes) {
    out->clear();
    platform::CFile file;
    int result = file.Open(path, platform::OpenMode::kRead);
    if (result != 0) return result;
    platform::FileInfo info;
    result = file.Describe(&info);
    if (result != 0) return result;
    char buffer[16384];
    for (;;) {
        size_t got = 0;
        result = file.ReadAt(static_cast<int64_t>(out->size()), buffer, sizeof buffer, &got);
        if (result != 0 || got == 0) break;
        if (out->size() + got > maxBytes) {
            result = EFBIG;
            break;
        }
        out->append(buffer, got);
    }
    // Fewer bytes than the file held when it was opened: a read fell short.
    if (result == 0 && static_cast<int64_t>(out->size()) < info.size) result = EIO;
    if (result != 0) out->clear();
    return result;
}

namespace {

// Writes data to a fresh file at tempPath and renames it over path.
int WriteAndRename(const std::string& path, const std::string& tempPath, std::string_view data,
                   Flush flush) {
    platform::IFileSystem& files = platform::FileSystem();
    // A fresh file: whatever lies at tempPath (a leftover, or a link planted
    // there) is removed first, and never written through.
    int result = files.Remove(tempPath);
    if (result != 0 && result != ENOENT) return result;
    result = WriteNewFile(tempPath, data, flush);
    if (result == 0) result = files.Rename(tempPath, path);
    if (result != 0) files.Remove(tempPath);
    return result;
}

}  // namespace

int ReplaceFileContentsUnsynced(const std::string& path, const std::string& tempPath,
                                std::string_view data) {
    return WriteAndRename(path, tempPath, data, Flush::kNo);
}

int ReplaceFileContents(const std::string& path, const std::string& tempPath,
                        std::string_view data) {
    int result = WriteAndRename(path, tempPath, data, Flush::kToDisk);
    if (result != 0) return result;
    // The rename itself reaches the disk only with its folder. A failure
    // here does not undo the replacement, which every reader already sees,
    // but it is not known to survive a power loss: it is a failed write.
    platform::CFile folder;
    result = folder.Open(ParentFolder(path), platform::OpenMode::kFolder);
    return result != 0 ? result : folder.Sync();
}

int MakeFolders(const std::string& path, unsigned mode) {
    if (path.empty()) return ENOENT;
    platform::IFileSystem& files = platform::FileSystem();
    platform::FileInfo info;
    if (files.DescribePath(path, true, &info) == 0)
        return info.kind == platform::FileKind::kFolder ? 0 : ENOTDIR;
    std::string parent = ParentFolder(path);
    if (parent != path && parent != "." && parent != "/") {
        int result = MakeFolders(parent, mode);
        if (result != 0) return result;
    }
    const int result = files.MakeFolder(path, mode);
    return result == EEXIST ? 0 : result;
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
