// The file system in use and the translation of errno values (see
// file_seam.h).
#include "platform/file_seam.h"

#include <atomic>
#include <cstring>

namespace platform {

namespace {

std::atomic<IFileSystem*> g_current{nullptr};

}  // namespace

IFileSystem& FileSystem() {
    IFileSystem* current = g_current.load(std::memory_order_acquire);
    return current ? *current : RealFileSystem();
}

FileSystemGuard::FileSystemGuard(IFileSystem& replacement)
    : m_saved(g_current.exchange(&replacement, std::memory_order_acq_rel)) {}

FileSystemGuard::~FileSystemGuard() { g_current.store(m_saved, std::memory_order_release); }

std::string ErrorText(int error) {
    char buffer[128];
    // The GNU strerror_r: the text, in buffer or a constant string.
    return ::strerror_r(error, buffer, sizeof buffer);
}

}  // namespace platform
