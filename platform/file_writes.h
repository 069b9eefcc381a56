// The calls through which the data files are written: buffered writes,
// flushes and the cutting of the bucket files, and the write, fsync and
// rename of whole-file
// replacement (page-name files, settings, registry hives). They go through
// this table so that a test can make a chosen call fail, as a full disk or a
// failing device would, and check what the system does then. Every entry
// behaves as the C library call it stands for: on failure it returns what
// that call returns on failure and sets errno.
//
// The table is the C library's unless a test repoints entries. A test
// changes it only while no other thread writes files, and restores it
// (FileWritesGuard does).
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <cstdio>

namespace platform {

struct FileWriteOperations {
    // fwrite(data, 1, size, file): the bytes written.
    size_t (*streamWrite)(const void* data, size_t size, std::FILE* file);
    // fflush(file): 0, or EOF.
    int (*streamFlush)(std::FILE* file);
    // write(2), fsync(2), rename(2), ftruncate(2).
    ssize_t (*write)(int fd, const void* data, size_t size);
    int (*fsync)(int fd);
    int (*rename)(const char* from, const char* to);
    int (*truncate)(int fd, off_t length);
};

// The table in use.
FileWriteOperations& FileWrites();
// The C library's calls.
FileWriteOperations DefaultFileWrites();

// Restores the table at the end of a scope.
class FileWritesGuard {
  public:
    FileWritesGuard() : m_saved(FileWrites()) {}
    ~FileWritesGuard() { FileWrites() = m_saved; }
    FileWritesGuard(const FileWritesGuard&) = delete;
    FileWritesGuard& operator=(const FileWritesGuard&) = delete;

  private:
    FileWriteOperations m_saved;
};

}  // namespace platform
