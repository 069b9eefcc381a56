// The store mutex: a lock shared by name between processes, re-entrant for
// the owning thread (each acquisition needs one release).
//
// Built on flock() of a lock file named after the mutex in a per-user folder
// of mode 0700 ($XDG_RUNTIME_DIR, else "locks" beside the data folder; see
// platform::UserLockFolder), opened without following links (platform/file_lock.h explains why
// flock and not fcntl record locks), plus in-process ownership: an owner thread and a count,
// guarded by an in-process mutex and condition variable, because flock on one
// descriptor does not exclude the threads of one process from each other. A
// holder that dies releases the lock. docs/locking.md has the whole design and
// the lock order (the store mutex before the error log's lock).
//
// Every operation may be called from any thread. A child made by fork() does
// not inherit ownership: its first Wait opens the lock file afresh. A lock
// file deleted by a clean-up of the folder is noticed after locking and the
// lock is taken again on the file that the name now gives.
//
// A thread that has waited more than two seconds for the lock file says so
// once per process on the standard error stream, naming the holder's process
// id (which every holder writes into the lock file), and goes on waiting.
#pragma once

#include <cstdint>
#include <string>

// Abstract base of kernel-object wrappers: a handle and the creation status.
class CMclKernel {
  public:
    static constexpr uint32_t kErrorInvalidHandle = 6;
    static constexpr uint32_t kErrorAlreadyExists = 183;

    CMclKernel() = default;
    CMclKernel(const CMclKernel&) = delete;
    CMclKernel& operator=(const CMclKernel&) = delete;

    virtual int Handle() const { return m_handle; }
    virtual uint32_t Status() const { return m_status; }
    virtual ~CMclKernel() = 0;

  protected:
    int m_handle = -1;  // the lock file's descriptor; -1 when none
    uint32_t m_status = kErrorInvalidHandle;
};

class CMclNamedMutex : public CMclKernel {
  public:
    static constexpr uint32_t kWaitObject0 = 0;
    static constexpr uint32_t kWaitTimeout = 0x102;
    static constexpr uint32_t kWaitFailed = 0xFFFFFFFFu;
    static constexpr uint32_t kInfinite = 0xFFFFFFFFu;

    // Creates or opens the mutex. Status is 0, 183 when the lock file existed
    // already, or the errno value when it cannot be created (nothing is
    // logged). Without a name the lock is private to this process. When
    // initiallyOwned, the constructing thread then waits for it.
    CMclNamedMutex(bool initiallyOwned, const char* name, void* securityAttributes);
    // A named mutex whose lock folder is what folderSource gives when a wait
    // starts: the lock file is opened at the first Wait, and opened afresh
    // in the new folder when the answer changes while no thread of this
    // process holds the mutex. The store mutex's folder follows the data
    // folder this way, and it needs nothing at construction.
    using FolderSource = std::string (*)();
    CMclNamedMutex(const char* name, FolderSource folderSource);
    ~CMclNamedMutex() override;

    // The folder of the lock file ("" before a sourced mutex first opened).
    std::string Folder() const;

    // Waits for the mutex (kInfinite: no time limit; 0: just try). Returns
    // kWaitObject0 on success (also when a dead holder left it), kWaitTimeout
    // when the time ran out, kWaitFailed when there is no usable lock.
    uint32_t Wait(uint32_t milliseconds);
    // Releases one acquisition by the calling thread; false when it held none.
    bool Release();
    bool IsValid() const { return m_handle >= 0; }

  private:
    struct State;
    void OpenLock();
    void FollowFolderSource();
    void AdoptAfterFork();
    int LockFile(bool infinite, uint32_t milliseconds);
    State* m_state;
};

// Scoped lock: waits without a time limit at construction, releases once at
// destruction. Held() is false when the wait failed; callers must then not
// touch the files the lock protects.
class CMclAutoLock {
  public:
    explicit CMclAutoLock(CMclNamedMutex& mutex);
    ~CMclAutoLock();
    CMclAutoLock(const CMclAutoLock&) = delete;
    CMclAutoLock& operator=(const CMclAutoLock&) = delete;
    bool Held() const { return m_held; }

  private:
    CMclNamedMutex& m_mutex;
    bool m_held;
};
