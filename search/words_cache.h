// CWordsCache: the words records that searches of this process have looked
// up, each kept as a CWordsIndex (the record's bytes and where its letter
// arrays start) together with the state of its bucket file when it was read.
// A later search uses a kept record only while a freshly opened bucket finds
// its file in that same state (same file, length, change times and save
// counter) and the entry at the same place; any other state, such as a page
// added or forgotten by another process, a bucket rewritten, cut short or
// removed, reads the record afresh. So a damaged record's messages are
// logged once per change of it, not at every search. A write of this
// process (a page captured) is the exception: the bucket write log
// (store/bucket_write_log.h) knows which bytes it wrote, so the bucket's
// other records stay kept, and the record it wrote is taken as its writer
// laid it out (store/written_words.h) rather than read and checked again.
//
// Records are kept whole while their bytes stay within a budget; past it, a
// record read afresh is kept knowing only where every 16th block starts (as
// from its places, a few kB even at 100,000 pages), and a search reads and
// checks the runs of blocks its words walk through from the bucket file
// (CStoredWords), which is in the very state the index was built from. Those are dropped, least
// recently used first, past a budget of their own. A store larger than the first budget so costs a
// few small reads per word and record, instead of reading every record again at every round of the
// store.
//
// A record read and found sound has its places saved beside the bucket file
// (store/words_places_file.h), and a record not kept is first looked for
// there: while the bucket file is in the state the places were saved from,
// or in a later state that only this process's writes made, none of them
// over the record's bytes (the bucket write log), the record is not
// checked whole; its lookups read and check only the runs
// of blocks their words walk through. Once such a record has served a few
// lookups (a long-lived process), its bytes are read and kept beside its
// places, within the budget of whole records, still without the whole check. Called with the store
// mutex held (through the visiting bucket); its own lock makes it safe from any thread as well.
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
    static constexpr size_t kDefaultBudget = size_t{24} << 20;
    static constexpr size_t kDefaultPlacesBudget = size_t{8} << 20;

    explicit CWordsCache(size_t budgetBytes = kDefaultBudget,
                         size_t placesBudgetBytes = kDefaultPlacesBudget)
        : m_budget(budgetBytes), m_kept(budgetBytes), m_places(placesBudgetBytes) {}

    // The words record of the visited key record of bucket, looked up in
    // place (read from the file unless kept from the same state of it).
    std::shared_ptr<const CWordsIndex> Find(CStoreBucket& bucket, const StoreKeyRecord& record);
    void Clear();
    size_t HeldBytes() const;
    // The budget of whole records from now on (tests; records kept whole
    // stay until they are dropped).
    void SetBudget(size_t budgetBytes);
    // How many records were read from a file (not found kept) so far.
    uint64_t Reads() const;
    // How many records were taken as this process wrote them
    // (store/written_words.h) instead of being read.
    uint64_t TakenFromWriter() const;
    // How many records were taken from their saved places instead of being
    // checked whole.
    uint64_t TakenFromPlaces() const;

  private:
    struct Kept {
        platform::FileStamp stamp;
        uint16_t saveCounter = 0;
        int32_t offset = 0;
        int32_t size = 0;
        uint64_t since = 0;  // the bucket write log's position when it was read
        std::shared_ptr<const CWordsIndex> index;
        mutable uint32_t uses = 0;  // finds of an index that knows only places
    };
    // Finds of a record known only by its places before its bytes are read.
    static constexpr uint32_t kUsesBeforeReading = 3;

    const Kept* FindLocked(const std::string& name, const CStoreBucket& bucket, int32_t offset,
                           int32_t size);
    // placesOnly with the record's bytes, kept in its place (placesOnly
    // itself when they cannot be read).
    std::shared_ptr<const CWordsIndex> WithRecord(const std::string& name, CStoreBucket& bucket,
                                                  const StoreKeyRecord& record,
                                                  const CWordsIndex& placesOnly);
    void KeepLocked(const std::string& name, const CStoreBucket& bucket, int32_t offset,
                    int32_t size, uint64_t since, const std::shared_ptr<CWordsIndex>& index);

    mutable std::mutex m_lock;
    size_t m_budget;
    CKeptByName<Kept> m_kept;    // whole records, by bucket path, a zero byte, key
    CKeptByName<Kept> m_places;  // records without their bytes, by the same names
    uint64_t m_reads = 0;
    uint64_t m_taken = 0;
    uint64_t m_fromPlaces = 0;
};

// The cache of the page searches of this process.
CWordsCache& SearchWordsCache();

// The stored bytes of a words record, for an index kept without them: read
// from the visiting bucket's file (under the store mutex).
class CStoredWords final : public IWordsRecordBytes {
  public:
    CStoredWords(CStoreBucket& bucket, const StoreKeyRecord& record)
        : m_bucket(bucket), m_record(record) {}
    bool Read(uint32_t offset, uint8_t* data, size_t size) const override;

  private:
    CStoreBucket& m_bucket;
    const StoreKeyRecord& m_record;
};
