// The dynamic loader side of dynamic_library.h: dlopen, dlsym, dlclose.
#include "platform/dynamic_library.h"

#include <dlfcn.h>

namespace platform {

namespace {

std::string LoaderError(const char* fallback) {
    const char* message = ::dlerror();
    return message ? message : fallback;
}

}  // namespace

CDynamicLibrary::~CDynamicLibrary() { Close(); }

bool CDynamicLibrary::Open(const std::string& path) {
    // Opening again first unloads any library this object already holds.
    Close();
    ::dlerror();
    // The dlerror call just before clears any stale message, so LoaderError reports this call's
    // failure; RTLD_NOW makes unresolved symbols fail here rather than at first use.
    m_handle = ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!m_handle) {
        m_error = LoaderError("cannot load the library");
        return false;
    }
    m_error.clear();
    return true;
}

void* CDynamicLibrary::Symbol(const char* name) {
    if (!m_handle) {
        m_error = "no library is loaded";
        return nullptr;
    }
    ::dlerror();
    void* address = ::dlsym(m_handle, name);
    if (!address) m_error = LoaderError("symbol not found");
    return address;
}

void CDynamicLibrary::Close() {
    // m_error is kept, so Error() still describes the last failure.
    if (m_handle) ::dlclose(m_handle);
    m_handle = nullptr;
}

}  // namespace platform
