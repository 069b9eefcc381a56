// CFaultyFileSystem: the real file system with chosen calls failed, for the
// tests of what the system does when a device fails, the disk fills, a file
// is cut short or vanishes. Calls are counted by kind; a plan names which
// call of which kind fails and how. Set it with FileSystemGuard while no
// other thread uses files.
#pragma once

#include <array>
#include <cerrno>
#include <set>
#include <string>
#include <vector>

#include "platform/forwarding_file_system.h"

namespace platform {

// The kinds of call that are counted and may be failed.
enum class FileCall : uint8_t {
    kOpen,
    kRead,
    kWrite,
    kSync,
    kTruncate,
    kRename,
    kDescribe,  // of an open file or of a path
    kList,
    kRemove,
    kCount
};
constexpr size_t kFileCallKinds = static_cast<size_t>(FileCall::kCount);
const char* FileCallName(FileCall call);

enum class FaultKind : uint8_t {
    kError,      // the chosen call fails with the plan's errno value
    kFullDisk,   // the chosen call and every later write, sync and cut fail with ENOSPC
    kShortRead,  // the chosen read gives half its bytes, the next read of the file none
    kVanished,   // the chosen list names a file that is gone when it is opened or described
};

struct FaultPlan {
    FileCall call = FileCall::kCount;  // kCount: nothing fails, calls are only counted
    int number = -1;                   // the call of that kind, counted from 0
    FaultKind kind = FaultKind::kError;
    int error = EIO;
};

class CFaultyFileSystem final : public CForwardingFileSystem {
  public:
    explicit CFaultyFileSystem(FaultPlan plan) : m_plan(plan) {}

    // How many calls of a kind were made.
    int Calls(FileCall call) const { return m_calls[static_cast<size_t>(call)]; }
    // How many calls were failed or cut.
    int Faults() const { return m_faults; }

    int Open(const std::string& path, OpenMode mode, int* handle) override;
    int Close(int handle) override;
    int ReadAt(int handle, int64_t offset, void* data, size_t size, size_t* got) override;
    int WriteAt(int handle, int64_t offset, const void* data, size_t size,
                size_t* written) override;
    int Sync(int handle) override;
    int Truncate(int handle, int64_t length) override;
    int Describe(int handle, FileInfo* info) override;
    int DescribePath(const std::string& path, bool followLinks, FileInfo* info) override;
    int List(const std::string& folder, std::vector<std::string>* names) override;
    int Rename(const std::string& from, const std::string& to) override;
    int Remove(const std::string& path) override;

  private:
    // Counts the call; the errno value it fails with, or 0.
    int Fault(FileCall call);
    bool IsChosen(FileCall call);
    bool Vanished(const std::string& path) const { return m_vanished.count(path) > 0; }

    FaultPlan m_plan;
    std::array<int, kFileCallKinds> m_calls{};
    int m_faults = 0;
    bool m_diskFull = false;
    std::set<int> m_cutHandles;        // files whose next read finds their end
    std::set<std::string> m_vanished;  // paths a list named that are gone since
};

}  // namespace platform
