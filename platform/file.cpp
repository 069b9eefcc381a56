// CFile over the current file system (see file.h).
#include "platform/file.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <utility>

namespace platform {

// The self-move guard stops the object from closing the handle it would then take back.
CFile& CFile::operator=(CFile&& other) noexcept {
    if (this != &other) {
        Close();
        m_handle = std::exchange(other.m_handle, -1);
    }
    return *this;
}

int CFile::Open(const std::string& path, OpenMode mode) {
    Close();
    return FileSystem().Open(path, mode, &m_handle);
}

int CFile::Close() {
    if (m_handle < 0) return 0;
    // Exchanging first leaves the object closed even when closing reports an error, so a second
    // Close returns 0.
    return FileSystem().Close(std::exchange(m_handle, -1));
}

int CFile::ReadAt(int64_t offset, void* data, size_t size, size_t* got) const {
    *got = 0;
    if (m_handle < 0) return EBADF;
    // This loops because the file system may give fewer bytes than asked: with size 100 and reads
    // of 60 and then 0, *got is 60 and the result is 0.
    while (*got < size) {
        size_t n = 0;
        const int error = FileSystem().ReadAt(m_handle, offset + static_cast<int64_t>(*got),
                                              static_cast<char*>(data) + *got, size - *got, &n);
        // On an error, *got still counts the bytes read before it.
        if (error != 0) return error;
        if (n == 0) break;  // the end of the file
        *got += n;
    }
    return 0;
}

int CFile::WriteAt(int64_t offset, const void* data, size_t size) const {
    if (m_handle < 0) return EBADF;
    size_t done = 0;
    while (done < size) {
        size_t n = 0;
        const int error =
            FileSystem().WriteAt(m_handle, offset + static_cast<int64_t>(done),
                                 static_cast<const char*>(data) + done, size - done, &n);
        if (error != 0) return error;
        if (n == 0) return EIO;  // a write that moves nothing would never end
        done += n;
    }
    return 0;
}

int CFile::Sync() const {
    if (m_handle < 0) return EBADF;
    // When syncs are skipped, the file system is not called at all.
    return SyncsSkipped() ? 0 : FileSystem().Sync(m_handle);
}

bool SyncsSkipped() {
    // A function-local static is initialised once, so the environment is read only on the first
    // call; only the exact value "1" counts.
    static const bool skipped = [] {
        const char* value = std::getenv("PATHMERE_NO_SYNC");
        return value != nullptr && std::strcmp(value, "1") == 0;
    }();
    return skipped;
}

int CFile::Truncate(int64_t length) const {
    return m_handle < 0 ? EBADF : FileSystem().Truncate(m_handle, length);
}

int CFile::SetPermissions(uint32_t permissions) const {
    return m_handle < 0 ? EBADF : FileSystem().SetPermissions(m_handle, permissions);
}

int CFile::Describe(FileInfo* info) const {
    if (m_handle < 0) {
        *info = FileInfo();
        return EBADF;
    }
    return FileSystem().Describe(m_handle, info);
}

}  // namespace platform
