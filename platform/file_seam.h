// The one way the system reaches files: IFileSystem opens, reads and writes
// at a place, syncs, cuts, renames, removes, describes and lists files and
// folders. The store, the checker, the whole-file replacement and the
// command line's reading of saved pages all go through the current file
// system, which is the real one (POSIX calls, each retried on EINTR) unless
// a test puts a fault-injecting one in its place (FileSystemGuard, and
// platform/faulty_file_system.h).
//
// Every call answers 0 or an errno value; nothing throws. Open files are
// plain descriptors handed out by Open and given back by Close; CFile
// (platform/file.h) holds one for its owner. Every file system here works
// on real descriptors, so a file opened before a guard was set may be used
// and closed after it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace platform {

enum class FileKind : uint8_t { kMissing, kRegular, kFolder, kLink, kOther };

// What a path or an open file is: the fields of stat(2) the system uses.
struct FileInfo {
    FileKind kind = FileKind::kMissing;
    uint64_t device = 0;
    uint64_t inode = 0;
    int64_t size = -1;
    uint32_t permissions = 0;  // the mode's low 12 bits
    uint32_t owner = 0;
    int64_t modifiedNs = 0;
    int64_t changedNs = 0;
};

// How a file is opened. Every open is close-on-exec and never waits (a FIFO
// or device opens at once, to be refused by its kind). All but
// kReadThroughLinks refuse a link in the last component (ELOOP).
enum class OpenMode : uint8_t {
    kRead,              // reading
    kReadThroughLinks,  // reading, following links (files the user names)
    kReadWrite,         // reading and writing, made with mode 0600 when missing
    kWriteExisting,     // writing a file that exists
    kCreateNew,         // writing a file made anew with mode 0600 (EEXIST if there)
    kFolder,            // a folder, to sync what was renamed inside it
};

class IFileSystem {
  public:
    virtual ~IFileSystem() = default;

    virtual int Open(const std::string& path, OpenMode mode, int* handle) = 0;
    virtual int Close(int handle) = 0;
    // One read of up to size bytes at offset; *got 0 at the end of the file.
    virtual int ReadAt(int handle, int64_t offset, void* data, size_t size, size_t* got) = 0;
    // One write of up to size bytes at offset; *written how many went.
    virtual int WriteAt(int handle, int64_t offset, const void* data, size_t size,
                        size_t* written) = 0;
    virtual int Sync(int handle) = 0;
    virtual int Truncate(int handle, int64_t length) = 0;
    virtual int SetPermissions(int handle, uint32_t permissions) = 0;
    virtual int Describe(int handle, FileInfo* info) = 0;
    // What path names; a link itself unless followLinks. A missing path is
    // ENOENT (info->kind kMissing).
    virtual int DescribePath(const std::string& path, bool followLinks, FileInfo* info) = 0;
    // The names in a folder, without "." and "..", in no set order.
    virtual int List(const std::string& folder, std::vector<std::string>* names) = 0;
    virtual int Rename(const std::string& from, const std::string& to) = 0;
    // Removes a file or link (never a folder).
    virtual int Remove(const std::string& path) = 0;
    virtual int MakeFolder(const std::string& path, uint32_t permissions) = 0;
};

// The file system in use, and the real one.
IFileSystem& FileSystem();
IFileSystem& RealFileSystem();

// Puts another file system in use for the life of a scope. A test sets one
// only while no other thread uses files.
class FileSystemGuard {
  public:
    explicit FileSystemGuard(IFileSystem& replacement);
    ~FileSystemGuard();
    FileSystemGuard(const FileSystemGuard&) = delete;
    FileSystemGuard& operator=(const FileSystemGuard&) = delete;

  private:
    IFileSystem* m_saved;
};

// An errno value as the words of a message ("No such file or directory").
std::string ErrorText(int error);

}  // namespace platform
