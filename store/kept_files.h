// CKeptFiles: open bucket files kept across the buckets a process opens, so
// that opening a bucket again need not open its file again. A kept file is
// handed out only while its path still names that very file (not removed,
// replaced or turned into a link) as a regular file of the owner with no
// permission bits for others, that is, as a fresh open would find and leave
// it; otherwise it is closed and the bucket opens the path afresh. Files
// are read and written at a place with no buffer of their own, so nothing
// read before is taken for the file's bytes. Only files that their bucket
// read and never wrote are kept.
//
// Used under the store mutex (by the bucket being opened or closed); its own
// lock makes it safe from any thread as well. Past kMaxFiles files the least
// recently used is closed.
#pragma once

#include <cstddef>
#include <cstdint>
#include <mutex>
#include <string>
#include <unordered_map>

#include "platform/file.h"
#include "platform/file_system.h"

class CKeptFiles {
  public:
    static constexpr size_t kMaxFiles = 64;

    // The kept file of path into *file, when it may be used as a freshly
    // opened one, with its stamp in *stamp; else false (the kept file, if
    // any, is closed).
    bool Take(const std::string& path, platform::CFile* file, platform::FileStamp* stamp);
    // Keeps file (open for reading and writing) for the next bucket of path.
    void Keep(const std::string& path, platform::CFile file);
    // Closes the kept file of path, if any (its file is being removed).
    void Forget(const std::string& path);
    // Closes every kept file.
    void Clear();
    // How many files were handed out again so far.
    uint64_t Reuses() const;

  private:
    struct Kept {
        platform::CFile file;
        uint64_t lastUse = 0;
    };

    mutable std::mutex m_lock;
    std::unordered_map<std::string, Kept> m_kept;  // by path
    uint64_t m_clock = 0;
    uint64_t m_reuses = 0;
};

// The kept bucket files of this process.
CKeptFiles& KeptFiles();
