// Lock files: the operating-system half of the store mutex. A lock file named
// after a mutex lives in a per-user folder of mode 0700 ($XDG_RUNTIME_DIR when
// it is set to an absolute path, else the folder "locks" beside the data
// folder, where only the user can create it); it is locked with
// flock(), which belongs to the open file description: another descriptor of
// the same file being closed does not drop it (fcntl record locks belong to the
// process and are all dropped by any close), and the kernel drops it when the
// holder dies. docs/locking.md explains the whole lock.
//
// Plain functions over descriptors; callable from any thread. Errors come back
// as errno values, never as exceptions.
#pragma once

#include <cstdint>
#include <string>

namespace platform {

struct LockFileOpening {
    int descriptor = -1;   // -1 when the file could not be opened
    int error = 0;         // errno value when descriptor is -1
    bool existed = false;  // the lock file was there already
};

// $XDG_RUNTIME_DIR when it is an absolute path; else "locks" in the folder
// that holds dataFolder; else (a process without a data folder, such as a
// test of the store) /tmp/pathmere-<uid>.
std::string UserLockFolder(const std::string& dataFolder = "");

// The file name of a lock: "pathmere-" + the name with every byte outside
// [A-Za-z0-9._-] written as %XX (so different names give different files, and
// no name can reach outside the folder) + ".lock".
std::string LockFileName(const std::string& lockName);

// The rule a lock folder must pass: a directory owned by the calling user with
// no permission bits for group or others.
bool IsPrivateFolder(bool isDirectory, uint32_t ownerUid, uint32_t mode, uint32_t myUid);

// Creates folder (mode 0700) if missing, opens it without following a link,
// refuses it (EPERM) unless IsPrivateFolder holds, and opens or creates the lock
// file of lockName inside it for reading and writing (mode 0600, O_NOFOLLOW |
// O_CLOEXEC; it must be a regular file).
LockFileOpening OpenLockFileIn(const std::string& folder, const std::string& lockName);
// OpenLockFileIn(UserLockFolder(), lockName).
LockFileOpening OpenNamedLockFile(const std::string& lockName);
// An unnamed lock file of this process only (it has no name in any folder).
LockFileOpening OpenPrivateLockFile();

// Whether descriptor is still the file that folder/LockFileName(lockName)
// names. A clean-up of the folder may delete a lock file that a process holds
// open; a process that then creates the file anew would lock another file, so
// a holder checks this after locking and reopens when it is false.
bool IsLockFileCurrent(int descriptor, const std::string& folder, const std::string& lockName);

// The holder's process id in the lock file: the holder writes it after
// taking the lock, so a waiter can tell whom it waits for. 0 when unknown.
void WriteLockHolder(int descriptor, int processId);
int ReadLockHolder(int descriptor);

// flock(LOCK_EX), repeated when a signal interrupts it. 0 or an errno value.
int LockExclusive(int descriptor);
// flock(LOCK_EX | LOCK_NB): 0, kLockBusy when another open file holds it, or
// an errno value.
constexpr int kLockBusy = -1;
int TryLockExclusive(int descriptor);
// flock(LOCK_UN). 0 or an errno value.
int Unlock(int descriptor);
void CloseDescriptor(int descriptor);

}  // namespace platform
