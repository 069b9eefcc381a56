// Loading a shared library at run time and looking up its exported symbols:
// how a program that plays the browser loads the module, as a host does.
// Not thread-safe for one object; different objects may be used on
// different threads.
#pragma once

#include <string>

namespace platform {

class CDynamicLibrary {
  public:
    CDynamicLibrary() = default;
    // Unloads the library if it is still loaded (see Close).
    ~CDynamicLibrary();
    CDynamicLibrary(const CDynamicLibrary&) = delete;
    CDynamicLibrary& operator=(const CDynamicLibrary&) = delete;

    // Loads the library at path, resolving all its symbols now and keeping
    // them out of the global namespace, so the library's own definitions are
    // never mixed with the program's. False and Error() on failure.
    bool Open(const std::string& path);
    // The address of an exported symbol, or null (Error() says why).
    void* Symbol(const char* name);
    // Unloads the library: its unload handlers run now. REQUIRES: nothing
    // made by the library (objects, threads) is still in use.
    void Close();

    // Keeps the library loaded for the rest of the process: this object
    // forgets it and will not unload it.
    void KeepLoaded() { m_handle = nullptr; }

    bool IsOpen() const { return m_handle != nullptr; }
    // The loader's message for the last failure.
    const std::string& Error() const { return m_error; }

  private:
    void* m_handle = nullptr;
    std::string m_error;
};

}  // namespace platform
