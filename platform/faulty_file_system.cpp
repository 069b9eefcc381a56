// The fault-injecting file system (see faulty_file_system.h).
#include "platform/faulty_file_system.h"

#include <cerrno>

namespace platform {

// kNames must list its names in FileCall order because the enum value indexes it; kCount, the
// plan's no-fault value, maps to "none".
const char* FileCallName(FileCall call) {
    static constexpr const char* kNames[kFileCallKinds] = {
        "open", "read", "write", "sync", "truncate", "rename", "describe", "list", "remove"};
    return call == FileCall::kCount ? "none" : kNames[static_cast<size_t>(call)];
}

bool CFaultyFileSystem::IsChosen(FileCall call) {
    // The post-increment makes number this call's index among calls of its kind, and every call is
    // counted; with a plan of {kWrite, 2} the third write is chosen.
    const int number = m_calls[static_cast<size_t>(call)]++;
    return call == m_plan.call && number == m_plan.number;
}

int CFaultyFileSystem::Fault(FileCall call) {
    const bool chosen = IsChosen(call);
    const bool writing =
        call == FileCall::kWrite || call == FileCall::kSync || call == FileCall::kTruncate;
    // Once the chosen call fills the disk it stays full: that call fails whatever its kind, and
    // every later write, sync or truncate gets ENOSPC, while reads and opens pass.
    if (m_plan.kind == FaultKind::kFullDisk) {
        if (chosen) m_diskFull = true;
        if (m_diskFull && (chosen || writing)) {
            ++m_faults;
            return ENOSPC;
        }
        return 0;
    }
    // kShortRead and kVanished fail nothing here; ReadAt and List act on them after Fault has
    // counted the call.
    if (chosen && m_plan.kind == FaultKind::kError) {
        ++m_faults;
        return m_plan.error;
    }
    return 0;
}

int CFaultyFileSystem::Open(const std::string& path, OpenMode mode, int* handle) {
    *handle = -1;
    if (const int error = Fault(FileCall::kOpen)) return error;
    // The vanished check comes after Fault, so an open of a vanished path is still counted.
    if (Vanished(path)) return ENOENT;
    return Real().Open(path, mode, handle);
}

int CFaultyFileSystem::Close(int handle) {
    // Forgetting the handle on close stops a reused handle number from inheriting a cut.
    m_cutHandles.erase(handle);
    return Real().Close(handle);
}

int CFaultyFileSystem::ReadAt(int handle, int64_t offset, void* data, size_t size, size_t* got) {
    *got = 0;
    // This is read before Fault, which increments the counter; read afterwards, the count would be
    // number + 1.
    const bool chosen = m_plan.call == FileCall::kRead &&
                        m_calls[static_cast<size_t>(FileCall::kRead)] == m_plan.number;
    if (const int error = Fault(FileCall::kRead)) return error;
    // The read after a short read returns no bytes and no error, and then the handle is forgotten,
    // so reads after that behave normally.
    if (m_cutHandles.count(handle)) {
        m_cutHandles.erase(handle);
        ++m_faults;
        return 0;  // the end of the file, as if it was cut
    }
    if (chosen && m_plan.kind == FaultKind::kShortRead) {
        m_cutHandles.insert(handle);
        // A 4096-byte read asks the real file system for 2048; *got reports what it actually gave.
        return Real().ReadAt(handle, offset, data, size / 2, got);
    }
    return Real().ReadAt(handle, offset, data, size, got);
}

int CFaultyFileSystem::WriteAt(int handle, int64_t offset, const void* data, size_t size,
                               size_t* written) {
    *written = 0;
    if (const int error = Fault(FileCall::kWrite)) return error;
    return Real().WriteAt(handle, offset, data, size, written);
}

int CFaultyFileSystem::Sync(int handle) {
    if (const int error = Fault(FileCall::kSync)) return error;
    return Real().Sync(handle);
}

int CFaultyFileSystem::Truncate(int handle, int64_t length) {
    if (const int error = Fault(FileCall::kTruncate)) return error;
    return Real().Truncate(handle, length);
}

int CFaultyFileSystem::Describe(int handle, FileInfo* info) {
    *info = FileInfo();
    if (const int error = Fault(FileCall::kDescribe)) return error;
    return Real().Describe(handle, info);
}

int CFaultyFileSystem::DescribePath(const std::string& path, bool followLinks, FileInfo* info) {
    *info = FileInfo();
    if (const int error = Fault(FileCall::kDescribe)) return error;
    if (Vanished(path)) return ENOENT;
    return Real().DescribePath(path, followLinks, info);
}

int CFaultyFileSystem::List(const std::string& folder, std::vector<std::string>* names) {
    names->clear();
    const bool chosen = m_plan.call == FileCall::kList &&
                        m_calls[static_cast<size_t>(FileCall::kList)] == m_plan.number;
    if (const int error = Fault(FileCall::kList)) return error;
    const int error = Real().List(folder, names);
    // Paths are marked only when the real list succeeded, and they are built as folder + "/" +
    // name, so only Open or DescribePath given exactly that string finds them gone.
    if (error == 0 && chosen && m_plan.kind == FaultKind::kVanished) {
        ++m_faults;
        for (const std::string& name : *names) m_vanished.insert(folder + "/" + name);
    }
    return error;
}

int CFaultyFileSystem::Rename(const std::string& from, const std::string& to) {
    if (const int error = Fault(FileCall::kRename)) return error;
    return Real().Rename(from, to);
}

int CFaultyFileSystem::Remove(const std::string& path) {
    if (const int error = Fault(FileCall::kRemove)) return error;
    return Real().Remove(path);
}

}  // namespace platform
