// Whole-file reading and crash-safe whole-file replacement, plus an exclusive
// inter-process lock held on a separate lock file. Used by the registry hives;
// any small text file that several processes rewrite can use the same rules:
//
//   take CFileLock on "<file>.lock"  ->  ReadWholeFile  ->  change in memory
//   ->  ReplaceFileContents (temp file, fsync, rename, fsync folder)
//
// Readers need no lock: rename() swaps the whole file at once, so a reader
// sees either the old or the new contents, never half of one.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

// Errors are errno values (0 for success) so callers can map them to their
// own status codes in one place.

// Reads the whole file into *out (a link is not followed: ELOOP). Returns 0,
// ENOENT when it does not exist, EFBIG when it is longer than maxBytes, EIO
// when fewer bytes could be read than the file held when opened, or
// another errno value.
int ReadWholeFile(const std::string& path, std::string* out, size_t maxBytes);

// Writes data to tempPath (made anew with mode 0600, never through a link), flushes it to
// disk, renames it over path and flushes the folder. On failure path is left
// as it was and tempPath is removed, except when only the folder's flush
// failed: then path holds data, but is not known to survive a power loss,
// and the errno value is returned all the same. REQUIRES: the caller holds the file's
// CFileLock, so no other writer uses tempPath at the same time.
int ReplaceFileContents(const std::string& path, const std::string& tempPath,
                        std::string_view data);

// The same without any flush to disk, for files that are only a cache or a
// guard of other files: readers still see the old file or the new one whole,
// but after a power loss the file may be missing, old, cut or empty.
int ReplaceFileContentsUnsynced(const std::string& path, const std::string& tempPath,
                                std::string_view data);

// Creates the folder and any missing parents with the given mode; 0 when it
// exists afterwards.
int MakeFolders(const std::string& path, unsigned mode);

// The value of an environment variable, or "" when it is not set.
std::string EnvironmentValue(const char* name);

// The current user's home folder: $HOME, else the password database entry.
std::string HomeFolder();

// An exclusive lock on a lock file (created with mode 0600 if missing), taken
// with flock() at construction, waiting without time limit, and released at
// destruction. flock locks belong to the open file, not to the process, so
// two threads of one process that each construct a CFileLock exclude each
// other too, and closing an unrelated descriptor of the file never drops the
// lock (as it would with fcntl record locks). A holder that dies releases it.
class CFileLock {
  public:
    explicit CFileLock(const std::string& lockPath);
    ~CFileLock();
    CFileLock(const CFileLock&) = delete;
    CFileLock& operator=(const CFileLock&) = delete;

    bool Held() const { return m_fd >= 0; }
    int Error() const { return m_error; }  // errno value when not held

  private:
    int m_fd = -1;
    int m_error = 0;
};
