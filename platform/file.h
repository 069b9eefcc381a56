// CFile: one open file of the current file system (platform/file_seam.h),
// closed when the object goes. Reads and writes are positioned: nothing is
// buffered and there is no file position, so reads see every byte written
// before them. Movable, not copyable; used by one thread at a time.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/file_seam.h"

namespace platform {

class CFile {
  public:
    CFile() = default;
    ~CFile() { Close(); }
    CFile(CFile&& other) noexcept : m_handle(other.m_handle) { other.m_handle = -1; }
    CFile& operator=(CFile&& other) noexcept;
    CFile(const CFile&) = delete;
    CFile& operator=(const CFile&) = delete;

    // Opens path (an open file is closed first); 0 or the errno value.
    int Open(const std::string& path, OpenMode mode);
    // 0 or the errno value of closing.
    int Close();
    bool IsOpen() const { return m_handle >= 0; }

    // Reads up to size bytes at offset, as many as the file holds there;
    // *got says how many. 0, or the errno value of a failed read.
    int ReadAt(int64_t offset, void* data, size_t size, size_t* got) const;
    // Writes all size bytes at offset; 0 or the errno value.
    int WriteAt(int64_t offset, const void* data, size_t size) const;
    // Brings the file's bytes (and its length) to the disk; 0 at once when
    // syncs are skipped (SyncsSkipped).
    int Sync() const;
    int Truncate(int64_t length) const;
    int SetPermissions(uint32_t permissions) const;
    int Describe(FileInfo* info) const;

  private:
    int m_handle = -1;
};

// True when the environment sets PATHMERE_NO_SYNC=1: nothing is synced, so
// that a benchmark can measure what syncing costs. A power loss may then
// lose or damage what was written; no user should set it. Read once.
bool SyncsSkipped();

}  // namespace platform
