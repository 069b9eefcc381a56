// CWordsCache: the words records that searches of this process have looked
// up, each kept as a CWordsIndex (the record's bytes and where its letter
// arrays start) together with the state of its bucket file when it was read.
// A later search uses a kept record only while a freshly opened bucket finds
// its file in that same state (same file, length, change times and save
// counter) and the entry at the same place; any other state, such as a page
// added or forgotten by another process, a bucket rewritten, cut short or
// removed, reads the record afresh. So a damaged record's messages are
// logged once per change of it, not at every search.
//
// Records are dropped, least recently used first, when the kept bytes pass
// a budget. Called with the store mutex held (through the visiting bucket);
// its own lock makes it safe from any thread as well.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>

#include "dictionary/words_index.h"
#include "platform/file_system.h"
#include "store/kept_by_name.h"

class CStoreBucket;
struct StoreKeyRecord;

class CWordsCache {
  public:
    static constexpr size_t kDefaultBudget = size_t{64} << 20;

    explicit CWordsCache(size_t budgetBytes = kDefaultBudget) : m_kept(budgetBytes) {}

    // The words record of the visited key record of bucket, looked up in
    // place (read from the file unless kept from the same state of it).
    std::shared_ptr<const CWordsIndex> Find(CStoreBucket& bucket, const StoreKeyRecord& record);
    void Clear();
    size_t HeldBytes() const;
    // How many records were read from a file (not found kept) so far.
    uint64_t Reads() const;

  private:
    struct Kept {
        platform::FileStamp stamp;
        uint16_t saveCounter = 0;
        int32_t offset = 0;
        int32_t size = 0;
        std::shared_ptr<const CWordsIndex> index;
    };

    mutable std::mutex m_lock;
    CKeptByName<Kept> m_kept;  // by bucket path, a zero byte, key
    uint64_t m_reads = 0;
};

// The cache of the page searches of this process.
CWordsCache& SearchWordsCache();
