// Whole-file read and replace-by-rename over POSIX; see whole_file.h.
#include "platform/whole_file.h"

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Owns one descriptor and closes it on every return path; release hands it back so the caller can
// close it itself and check the result.
class ScopedFd {
public:
    explicit ScopedFd(int fd) : m_fd(fd) {}
    ~ScopedFd() {
        if (m_fd >= 0) ::close(m_fd);
    }
    ScopedFd(const ScopedFd&) = delete;
    ScopedFd& operator=(const ScopedFd&) = delete;
    int get() const { return m_fd; }
    int release() {
        int fd = m_fd;
        m_fd = -1;
        return fd;
    }

private:
    int m_fd;
};

// Loops because write may store fewer bytes than asked. An interruption by a signal (EINTR)
// retries, any other error answers false, and a size of zero answers true without writing.
bool WriteAll(int fd, const char* data, size_t size) {
    while (size > 0) {
        ssize_t n = ::write(fd, data, size);
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        data += n;
        size -= static_cast<size_t>(n);
    }
    return true;
}

// The folder to fsync after a rename: "a/b/c" gives "a/b", "/c" gives "/", and a bare name gives
// ".".
std::string FolderOf(const std::string& path) {
    const size_t slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    if (slash == 0) return "/";
    return path.substr(0, slash);
}

}  // namespace

FileReadResult ReadWholeFile(const std::string& path, std::string* out, size_t maxBytes) {
    out->clear();
    ScopedFd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
    // Only a missing file or path component counts as kMissing; any other open error, such as a
    // denied permission, is kFailed.
    if (fd.get() < 0) return errno == ENOENT || errno == ENOTDIR ? FileReadResult::kMissing : FileReadResult::kFailed;
    struct stat st {};
    // Rejects directories, pipes and devices. The size from fstat is not used; the loop reads
    // until end of file.
    if (::fstat(fd.get(), &st) != 0 || !S_ISREG(st.st_mode)) return FileReadResult::kFailed;
    char chunk[16384];
    for (;;) {
        ssize_t n = ::read(fd.get(), chunk, sizeof chunk);
        if (n < 0) {
            if (errno == EINTR) continue;
            return FileReadResult::kFailed;
        }
        if (n == 0) break;
        // Checked before appending, so out never grows past maxBytes: with maxBytes 10000, a first
        // chunk of 16384 bytes fails at once.
        if (out->size() + static_cast<size_t>(n) > maxBytes) {
            out->clear();
            return FileReadResult::kFailed;
        }
        out->append(chunk, static_cast<size_t>(n));
    }
    return FileReadResult::kOk;
}

bool ReplaceWholeFile(const std::string& path, const std::string& bytes) {
    // The temporary sits beside the target so the rename stays within one file system; mkostemp
    // replaces the six X with a unique suffix.
    std::string temp = path + ".XXXXXX";
    ScopedFd fd(::mkostemp(temp.data(), O_CLOEXEC));
    if (fd.get() < 0) return false;
    bool ok = WriteAll(fd.get(), bytes.data(), bytes.size()) && ::fsync(fd.get()) == 0;
    // The result of close is checked too, since a write error may show only there; release keeps
    // ScopedFd from closing the descriptor a second time.
    ok = (::close(fd.release()) == 0) && ok;
    if (ok) ok = ::rename(temp.c_str(), path.c_str()) == 0;
    // On any failure the temporary is removed and the target is left as it was.
    if (!ok) {
        ::unlink(temp.c_str());
        return false;
    }
    // Make the rename itself durable; a failure here leaves a whole file.
    ScopedFd folder(::open(FolderOf(path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (folder.get() >= 0) ::fsync(folder.get());
    return true;
}
