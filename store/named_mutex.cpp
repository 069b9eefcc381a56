// CMclKernel, CMclNamedMutex and CMclAutoLock: the store mutex over a lock
// file (platform/file_lock.h) plus in-process ownership. See named_mutex.h.
//
// In-process state (State) is guarded by State::guard; flock() is called only
// by the thread that has just become the in-process owner, outside the guard,
// so threads of this process queue on the condition variable while one of
// them queues on the lock file.
#include "store/named_mutex.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <mutex>
#include <string>
#include <thread>

#include "platform/child_process.h"
#include "platform/file_lock.h"

namespace {

// How long a wait goes on before it is told, and whether it was told yet.
constexpr auto kQuietWait = std::chrono::seconds(2);
std::atomic<bool> g_waitTold{false};

// flock(LOCK_EX), first polling quietly; after kQuietWait the wait is told
// once per process on the standard error stream, with the holder's process
// id, and the thread blocks until the lock is free (a signal such as Ctrl-C
// ends the process as usual). 0 or an errno value.
int LockTellingOfWait(int descriptor, const std::string& path) {
    using Clock = std::chrono::steady_clock;
    const Clock::time_point quietUntil = Clock::now() + kQuietWait;
    auto pause = std::chrono::milliseconds(1);
    for (;;) {
        const int error = platform::TryLockExclusive(descriptor);
        if (error != platform::kLockBusy) return error;
        if (Clock::now() >= quietUntil) break;
        std::this_thread::sleep_for(pause);
        pause = std::min(pause * 2, std::chrono::milliseconds(50));
    }
    if (!g_waitTold.exchange(true)) {
        const int holder = platform::ReadLockHolder(descriptor);
        std::string whom = holder > 0 ? " (held by process " + std::to_string(holder) + ")" : "";
        std::fprintf(stderr,
                     "pathmere: waiting for the store lock %s%s; still waiting (Ctrl-C stops)\n",
                     path.c_str(), whom.c_str());
    }
    return platform::LockExclusive(descriptor);
}

}  // namespace

struct CMclNamedMutex::State {
    bool named = false;
    std::string name;
    std::string folder;  // the lock folder, fixed at construction or by the source
    CMclNamedMutex::FolderSource folderSource = nullptr;
    int processId = 0;  // the process that opened m_handle
    // Guards the members here and m_handle within this process. Order
    // (docs/locking.md): a leaf, held only inside Wait and Release, never
    // while the file lock is waited for; under it the lock file may be
    // opened or closed, and the folder source is asked, which takes no lock.
    std::mutex guard;
    std::condition_variable released;
    std::thread::id owner;  // default id: no thread of this process owns it
    uint32_t count = 0;     // acquisitions by owner not yet released
};

CMclKernel::~CMclKernel() {
    if (m_handle >= 0) platform::CloseDescriptor(m_handle);
    m_handle = -1;
}

CMclNamedMutex::CMclNamedMutex(bool initiallyOwned, const char* name, void* securityAttributes)
    : m_state(new State) {
    m_state->named = name != nullptr;
    if (name) m_state->name = name;
    m_state->folder = platform::UserLockFolder();
    m_state->processId = platform::CurrentProcessId();
    OpenLock();
    if (initiallyOwned && IsValid()) Wait(kInfinite);
}

CMclNamedMutex::CMclNamedMutex(const char* name, FolderSource folderSource) : m_state(new State) {
    m_state->named = true;
    m_state->name = name ? name : "";
    m_state->folderSource = folderSource;
    m_state->processId = platform::CurrentProcessId();
}

CMclNamedMutex::~CMclNamedMutex() { delete m_state; }

std::string CMclNamedMutex::Folder() const {
    std::lock_guard<std::mutex> guard(m_state->guard);
    return m_state->folder;
}

// REQUIRES: State::guard held. Opens the lock file where the folder source
// says, unless it is open there already or a thread of this process owns it.
void CMclNamedMutex::FollowFolderSource() {
    State& s = *m_state;
    if (!s.folderSource || s.owner != std::thread::id()) return;
    std::string folder = s.folderSource();
    if (folder == s.folder && m_handle >= 0) return;
    s.folder = std::move(folder);
    platform::CloseDescriptor(m_handle);
    m_handle = -1;
    OpenLock();
}

// Opens the lock file; sets the handle and the creation status.
void CMclNamedMutex::OpenLock() {
    platform::LockFileOpening opening =
        m_state->named ? platform::OpenLockFileIn(m_state->folder, m_state->name)
                       : platform::OpenPrivateLockFile();
    m_handle = opening.descriptor;
    if (m_handle < 0) {
        m_status = opening.error > 0 ? static_cast<uint32_t>(opening.error) : kErrorInvalidHandle;
    } else {
        m_status = opening.existed ? kErrorAlreadyExists : 0;
    }
}

// REQUIRES: State::guard held. In a child made by fork() the descriptor is
// shared with the parent (flock would treat both as one holder) and the owner
// thread, if any, does not exist: forget ownership and open the file afresh.
// The inherited descriptor is closed, which leaves the parent's lock alone.
void CMclNamedMutex::AdoptAfterFork() {
    const int current = platform::CurrentProcessId();
    if (m_state->processId == current) return;
    m_state->processId = current;
    m_state->owner = std::thread::id();
    m_state->count = 0;
    platform::CloseDescriptor(m_handle);
    OpenLock();
}

uint32_t CMclNamedMutex::Wait(uint32_t milliseconds) {
    State& s = *m_state;
    const std::thread::id me = std::this_thread::get_id();
    const bool infinite = milliseconds == kInfinite;
    const auto deadline =
        std::chrono::steady_clock::now() + std::chrono::milliseconds(infinite ? 0 : milliseconds);

    std::unique_lock<std::mutex> lock(s.guard);
    AdoptAfterFork();
    FollowFolderSource();
    if (m_handle < 0) return kWaitFailed;
    if (s.owner == me) {
        ++s.count;
        return kWaitObject0;
    }
    auto isFree = [&s] { return s.owner == std::thread::id(); };
    if (infinite) {
        s.released.wait(lock, isFree);
    } else if (!s.released.wait_until(lock, deadline, isFree)) {
        return kWaitTimeout;
    }
    s.owner = me;
    s.count = 1;
    lock.unlock();

    const int error = LockFile(infinite, milliseconds);
    if (error == 0) return kWaitObject0;

    lock.lock();
    s.owner = std::thread::id();
    s.count = 0;
    lock.unlock();
    s.released.notify_all();
    return error == platform::kLockBusy ? kWaitTimeout : kWaitFailed;
}

// REQUIRES: the calling thread is the in-process owner (so no other thread of
// this process locks or replaces the descriptor meanwhile). Takes the file
// lock: 0, platform::kLockBusy when the time ran out, or an errno value.
int CMclNamedMutex::LockFile(bool infinite, uint32_t milliseconds) {
    using Clock = std::chrono::steady_clock;
    const Clock::time_point deadline =
        Clock::now() + std::chrono::milliseconds(infinite ? 0 : milliseconds);
    State& s = *m_state;
    for (;;) {
        int descriptor = 0;
        {
            std::lock_guard<std::mutex> guard(s.guard);
            descriptor = m_handle;
        }
        if (descriptor < 0) return EBADF;
        int error = 0;
        if (infinite) {
            error = LockTellingOfWait(descriptor, s.folder + "/" + platform::LockFileName(s.name));
        } else {
            for (;;) {
                error = platform::TryLockExclusive(descriptor);
                if (error != platform::kLockBusy || Clock::now() >= deadline) break;
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            }
        }
        if (error != 0) return error;
        if (!s.named || platform::IsLockFileCurrent(descriptor, s.folder, s.name)) {
            if (s.named) platform::WriteLockHolder(descriptor, platform::CurrentProcessId());
            return 0;
        }
        // The file was deleted or replaced: this lock excludes nobody. Take the
        // lock again on the file the name gives now.
        platform::Unlock(descriptor);
        std::lock_guard<std::mutex> guard(s.guard);
        platform::CloseDescriptor(m_handle);
        OpenLock();
    }
}

bool CMclNamedMutex::Release() {
    State& s = *m_state;
    std::unique_lock<std::mutex> lock(s.guard);
    AdoptAfterFork();
    if (s.owner != std::this_thread::get_id() || s.count == 0) return false;
    if (--s.count > 0) return true;
    platform::Unlock(m_handle);  // a failure is ignored: closing the file drops it
    s.owner = std::thread::id();
    lock.unlock();
    s.released.notify_all();
    return true;
}

CMclAutoLock::CMclAutoLock(CMclNamedMutex& mutex)
    : m_mutex(mutex),
      m_held(mutex.Wait(CMclNamedMutex::kInfinite) == CMclNamedMutex::kWaitObject0) {}

CMclAutoLock::~CMclAutoLock() {
    if (m_held) m_mutex.Release();
}
