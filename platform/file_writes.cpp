// The table of file-writing calls (see file_writes.h).
#include "platform/file_writes.h"

#include <unistd.h>

#include <cstdio>

namespace platform {

namespace {

size_t StreamWrite(const void* data, size_t size, std::FILE* file) {
    return std::fwrite(data, 1, size, file);
}

int StreamFlush(std::FILE* file) { return std::fflush(file); }

}  // namespace

FileWriteOperations DefaultFileWrites() {
    // The entries are listed in the field order of FileWriteOperations: the stream write, the
    // flush, then write, fsync, rename and ftruncate.
    return {StreamWrite, StreamFlush, ::write, ::fsync, std::rename, ::ftruncate};
}

FileWriteOperations& FileWrites() {
    // Made once, on first use; a test repoints entries in this one table.
    static FileWriteOperations table = DefaultFileWrites();
    return table;
}

}  // namespace platform
