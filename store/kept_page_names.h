// CKeptPageNames: the page-name files that lookups of this process have read,
// each kept as its parsed "main" section together with the file's stamp
// (which file, its length, modification and change times). A lookup uses a
// kept table only while the file's name still leads to a file in that same
// state: every write replaces the whole file by rename, so a name written,
// a file removed or replaced reads afresh. Tables are dropped, least recently
// used first, past a budget.
//
// Used under the store mutex, as the page-name files are; its own lock makes
// it safe from any thread as well.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>

#include "platform/file_system.h"
#include "platform/ini_file.h"
#include "store/kept_by_name.h"

class CKeptPageNames {
  public:
    static constexpr size_t kDefaultBudget = size_t{4} << 20;

    explicit CKeptPageNames(size_t budgetBytes = kDefaultBudget) : m_kept(budgetBytes) {}

    // The "main" section of the page-name file at path, read from the file
    // unless kept from the same state of it; empty when it cannot be read.
    std::shared_ptr<const CProfileSection> Find(const std::string& path);
    void Clear();
    // How many files were read (not found kept) so far.
    uint64_t Reads() const;

  private:
    struct Kept {
        platform::FileStamp stamp;
        std::shared_ptr<const CProfileSection> names;
    };

    mutable std::mutex m_lock;
    CKeptByName<Kept> m_kept;  // by path
    uint64_t m_reads = 0;
};

// The kept page-name files of this process.
CKeptPageNames& KeptPageNames();
