// CWrittenWords: the last words records this process wrote, each looked up
// in place as its writer laid it out (CWordsIndex::Adopt), with where it lies
// in its bucket file and the write log's position just after it was
// written. A search that next visits such a record takes it from here
// instead of reading and checking it again, as long as the bucket write log
// vouches that the file still holds those bytes (store/bucket_write_log.h).
// So a capture costs the next search only the record it wrote.
//
// Holds kMaxRecords records at most, the oldest dropped first; past the
// last kRecentRecords, a record is held knowing only where every 16th block
// starts (a few kB), so a search that walks the whole store only now and
// then (one that finds nothing) still finds every record captured since it
// last passed. Its own lock makes it safe from any thread; a leaf
// (docs/locking.md).
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <string>

#include "dictionary/words_index.h"

class CWrittenWords {
  public:
    static constexpr size_t kMaxRecords = 256;
    static constexpr size_t kRecentRecords = 4;
    // A record larger than this is handed over knowing only where its blocks
    // lie (CWordsIndex::DropRecord): a search reads the blocks it walks
    // through from the bucket file, which still holds these very bytes.
    static constexpr size_t kWholeRecordBytes = size_t{1} << 20;

    struct Record {
        std::string path;
        std::string key;
        int32_t offset = 0;
        int32_t size = 0;
        uint64_t since = 0;  // the bucket write log's position after its write
        std::shared_ptr<const CWordsIndex> index;
    };

    // Whether a search of this process has looked for a written record: a
    // process that only writes (an import) builds none.
    bool Wanted() const { return m_wanted.load(std::memory_order_relaxed); }
    void Keep(Record record);
    // The record written under key at offset and size of the bucket file
    // path, handed over (no longer held here); false when there is none.
    // Makes the records wanted from now on.
    bool Take(const std::string& path, const std::string& key, int32_t offset, int32_t size,
              Record* record);
    void Clear();

  private:
    mutable std::mutex m_lock;
    std::deque<Record> m_records;
    std::atomic<bool> m_wanted{false};
};

// The records written by this process's page captures and imports.
CWrittenWords& WrittenWords();
