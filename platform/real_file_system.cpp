// The real file system: IFileSystem over POSIX calls, each retried while it
// is interrupted by a signal (see file_seam.h).
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "platform/file_seam.h"

namespace platform {

namespace {

// Runs call until it is not interrupted; 0, or the errno value of a failure.
template <class Call>
int Retrying(Call call) {
    // Only EINTR repeats the call; any other failure returns its errno at once. A result of 0 or
    // more counts as success, so calls that return a byte count can store it inside the lambda.
    for (;;) {
        if (call() >= 0) return 0;
        if (errno != EINTR) return errno;
    }
}

// Every mode adds close-on-exec and non-blocking; every mode but kReadThroughLinks and kFolder
// refuses a final symbolic link (O_NOFOLLOW), so opening a link fails instead of reaching its
// target.
int FlagsOf(OpenMode mode) {
    const int always = O_CLOEXEC | O_NONBLOCK;
    switch (mode) {
        case OpenMode::kRead:
            return always | O_RDONLY | O_NOFOLLOW;
        case OpenMode::kReadThroughLinks:
            return always | O_RDONLY;
        case OpenMode::kReadWrite:
            // kReadWrite creates a missing file, while kCreateNew below fails when the file
            // already exists (O_EXCL).
            return always | O_RDWR | O_CREAT | O_NOFOLLOW;
        case OpenMode::kWriteExisting:
            return always | O_WRONLY | O_NOFOLLOW;
        case OpenMode::kCreateNew:
            return always | O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW;
        case OpenMode::kFolder:
            return always | O_RDONLY | O_DIRECTORY;
    }
    // Reached only for a value outside the enumeration; it falls back to the plain read flags.
    return always | O_RDONLY | O_NOFOLLOW;
}

FileKind KindOf(mode_t mode) {
    if (S_ISREG(mode)) return FileKind::kRegular;
    if (S_ISDIR(mode)) return FileKind::kFolder;
    if (S_ISLNK(mode)) return FileKind::kLink;
    return FileKind::kOther;
}

// Only the permission bits (07777) are kept, the file type going to kind; times become
// nanoseconds, e.g. 2 s and 5 ns give 2000000005.
FileInfo InfoOf(const struct stat& st) {
    FileInfo info;
    info.kind = KindOf(st.st_mode);
    info.device = static_cast<uint64_t>(st.st_dev);
    info.inode = static_cast<uint64_t>(st.st_ino);
    info.size = static_cast<int64_t>(st.st_size);
    info.permissions = static_cast<uint32_t>(st.st_mode & 07777);
    info.owner = static_cast<uint32_t>(st.st_uid);
    info.modifiedNs = int64_t{st.st_mtim.tv_sec} * 1000000000 + st.st_mtim.tv_nsec;
    info.changedNs = int64_t{st.st_ctim.tv_sec} * 1000000000 + st.st_ctim.tv_nsec;
    return info;
}

class CRealFileSystem final : public IFileSystem {
  public:
    int Open(const std::string& path, OpenMode mode, int* handle) override {
        *handle = -1;
        const int flags = FlagsOf(mode);
        // New files get mode 0600 before the umask; on failure open's -1 is what lands in *handle.
        return Retrying([&] { return *handle = ::open(path.c_str(), flags, 0600); });
    }

    int Close(int handle) override {
        // The descriptor is gone even when close reports an interruption.
        if (::close(handle) == 0 || errno == EINTR) return 0;
        return errno;
    }

    // One pread is made, so fewer bytes than size can come back; *got is set only for a positive
    // count, so end of file returns success with *got 0.
    int ReadAt(int handle, int64_t offset, void* data, size_t size, size_t* got) override {
        *got = 0;
        if (offset < 0) return EINVAL;
        return Retrying([&] {
            const ssize_t n = ::pread(handle, data, size, static_cast<off_t>(offset));
            if (n > 0) *got = static_cast<size_t>(n);
            return n;
        });
    }

    int WriteAt(int handle, int64_t offset, const void* data, size_t size,
                size_t* written) override {
        *written = 0;
        if (offset < 0) return EINVAL;
        // As with reads, one pwrite is made and a partial write is reported through *written, not
        // retried.
        return Retrying([&] {
            const ssize_t n = ::pwrite(handle, data, size, static_cast<off_t>(offset));
            if (n > 0) *written = static_cast<size_t>(n);
            return n;
        });
    }

    int Sync(int handle) override {
        return Retrying([&] { return ::fsync(handle); });
    }

    int Truncate(int handle, int64_t length) override {
        return Retrying([&] { return ::ftruncate(handle, static_cast<off_t>(length)); });
    }

    int SetPermissions(int handle, uint32_t permissions) override {
        return Retrying([&] { return ::fchmod(handle, static_cast<mode_t>(permissions)); });
    }

    int Describe(int handle, FileInfo* info) override {
        struct stat st {};
        *info = FileInfo();
        // *info was reset first, so a failed call leaves a default FileInfo behind.
        const int error = Retrying([&] { return ::fstat(handle, &st); });
        if (error == 0) *info = InfoOf(st);
        return error;
    }

    int DescribePath(const std::string& path, bool followLinks, FileInfo* info) override {
        struct stat st {};
        *info = FileInfo();
        const int error = Retrying(
            [&] { return followLinks ? ::stat(path.c_str(), &st) : ::lstat(path.c_str(), &st); });
        if (error == 0) *info = InfoOf(st);
        return error;
    }

    int List(const std::string& folder, std::vector<std::string>* names) override {
        names->clear();
        DIR* dir = ::opendir(folder.c_str());
        if (!dir) return errno;
        int error = 0;
        for (;;) {
            // readdir returns null both at the end and on failure; clearing errno first is the
            // only way to tell them apart. The names come in readdir's order, without "." and
            // "..".
            errno = 0;
            const dirent* entry = ::readdir(dir);
            if (!entry) {
                error = errno;
                break;
            }
            const std::string name = entry->d_name;
            if (name != "." && name != "..") names->push_back(name);
        }
        ::closedir(dir);
        return error;
    }

    int Rename(const std::string& from, const std::string& to) override {
        return Retrying([&] { return ::rename(from.c_str(), to.c_str()); });
    }

    int Remove(const std::string& path) override {
        return Retrying([&] { return ::unlink(path.c_str()); });
    }

    int MakeFolder(const std::string& path, uint32_t permissions) override {
        return Retrying([&] { return ::mkdir(path.c_str(), static_cast<mode_t>(permissions)); });
    }
};

}  // namespace

IFileSystem& RealFileSystem() {
    // Never destroyed: files may still be closed while the process exits.
    static CRealFileSystem* real = new CRealFileSystem;
    return *real;
}

}  // namespace platform
