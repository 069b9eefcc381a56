// Keeping looked-up words records across searches (see words_cache.h).
#include "search/words_cache.h"

#include "store/bucket_write_log.h"
#include "store/store_bucket.h"
#include "store/words_places_file.h"
#include "store/written_words.h"

namespace {

std::string KeptName(const CStoreBucket& bucket, const StoreKeyRecord& record) {
    std::string name = bucket.Path();
    name.push_back('\0');
    name += record.key;
    return name;
}

// What is kept of a sound index past the budget of whole records: where
// every 16th block starts (TakePlaces), a few kB even at 100,000 pages,
// where its bytes dropped alone would still hold two bytes per block. An
// unsound index is kept as it is (it finds nothing) without its bytes.
std::shared_ptr<const CWordsIndex> PlacesOnly(const std::shared_ptr<CWordsIndex>& index,
                                              int32_t size) {
    if (index->KnowsOnlyPlaces() && !index->HoldsRecord()) return index;
    if (index->IsSound()) {
        auto places = std::make_shared<CWordsIndex>();
        if (places->TakePlaces(index->Places(), static_cast<uint32_t>(size))) return places;
    }
    index->DropRecord();
    return index;
}

}  // namespace

const CWordsCache::Kept* CWordsCache::FindLocked(const std::string& name,
                                                 const CStoreBucket& bucket, int32_t offset,
                                                 int32_t size) {
    const BucketState now{bucket.LoadedStamp(), bucket.LoadedSaveCounter()};
    auto stillHolds = [&](Kept& k) {
        if (k.stamp.size < 0 || k.offset != offset || k.size != size) return false;
        if (k.stamp == now.stamp && k.saveCounter == now.saveCounter) return true;
        // A write of this process since, which left the record's bytes alone.
        if (!BucketWriteLog().Unchanged(bucket.Path(), k.since, now, offset, size, &k.since))
            return false;
        k.stamp = now.stamp;
        k.saveCounter = now.saveCounter;
        return true;
    };
    if (const Kept* kept = m_kept.Find(name, stillHolds)) return kept;
    return m_places.Find(name, stillHolds);
}

void CWordsCache::KeepLocked(const std::string& name, const CStoreBucket& bucket, int32_t offset,
                             int32_t size, uint64_t since,
                             const std::shared_ptr<CWordsIndex>& index) {
    const bool whole = m_kept.HeldBytes() + index->HeldBytes() <= m_budget;
    std::shared_ptr<const CWordsIndex> keep = whole ? index : PlacesOnly(index, size);
    Kept kept{bucket.LoadedStamp(), bucket.LoadedSaveCounter(), offset, size, since, keep};
    (whole ? m_kept : m_places).Keep(name, std::move(kept), keep->HeldBytes());
}

std::shared_ptr<const CWordsIndex> CWordsCache::Find(CStoreBucket& bucket,
                                                     const StoreKeyRecord& record) {
    const std::string name = KeptName(bucket, record);
    const int32_t offset = record.extent ? record.extent->offset : 0;
    const int32_t size = record.extent ? record.extent->size : 0;
    std::shared_ptr<const CWordsIndex> placesOnly;
    {
        std::lock_guard<std::mutex> guard(m_lock);
        if (const Kept* kept = FindLocked(name, bucket, offset, size)) {
            if (!kept->index->KnowsOnlyPlaces() || kept->index->HoldsRecord() ||
                ++kept->uses < kUsesBeforeReading ||
                m_kept.HeldBytes() + static_cast<size_t>(size) > m_budget)
                return kept->index;
            placesOnly = kept->index;
        }
    }
    if (placesOnly) return WithRecord(name, bucket, record, *placesOnly);

    // The record as this process wrote it, when the file still holds it.
    const BucketState now{bucket.LoadedStamp(), bucket.LoadedSaveCounter()};
    CWrittenWords::Record written;
    if (WrittenWords().Take(bucket.Path(), record.key, offset, size, &written) && record.extent &&
        BucketWriteLog().Unchanged(bucket.Path(), written.since, now, offset, size)) {
        auto index = std::const_pointer_cast<CWordsIndex>(written.index);
        std::lock_guard<std::mutex> guard(m_lock);
        ++m_taken;
        KeepLocked(name, bucket, offset, size, written.since, index);
        return index;
    }

    const uint64_t since = BucketWriteLog().Position(bucket.Path());
    auto index = std::make_shared<CWordsIndex>();
    // Places saved by a process that checked this very state of the record,
    // or an earlier state of the file that only this process's writes have
    // changed since, none of them over the record's bytes (a page captured
    // into another dictionary of the bucket). Those are saved again for the
    // state the file is in now.
    WordsPlaces places;
    BucketState savedAt;
    uint64_t savedPosition = 0;
    const bool carried = [&] {
        if (!ReadWordsPlaces(bucket, record, &places, &savedAt)) return false;
        if (savedAt == now) return true;
        return BucketWriteLog().PositionAfterMark(bucket.Path(), savedAt, &savedPosition) &&
               BucketWriteLog().Unchanged(bucket.Path(), savedPosition, now, offset, size);
    }();
    if (carried && index->TakePlaces(std::move(places), static_cast<uint32_t>(size))) {
        if (!(savedAt == now)) SaveWordsPlaces(bucket, record, index->Places());
        std::lock_guard<std::mutex> guard(m_lock);
        ++m_fromPlaces;
        KeepLocked(name, bucket, offset, size, since, index);
        return index;
    }

    std::string data;
    bucket.ReadKeyRecord(record, &data);
    if (index->Build(std::move(data))) SaveWordsPlaces(bucket, record, index->Places());

    std::lock_guard<std::mutex> guard(m_lock);
    ++m_reads;
    KeepLocked(name, bucket, offset, size, since, index);
    return index;
}

std::shared_ptr<const CWordsIndex> CWordsCache::WithRecord(const std::string& name,
                                                           CStoreBucket& bucket,
                                                           const StoreKeyRecord& record,
                                                           const CWordsIndex& placesOnly) {
    const int32_t offset = record.extent ? record.extent->offset : 0;
    const int32_t size = record.extent ? record.extent->size : 0;
    const uint64_t since = BucketWriteLog().Position(bucket.Path());
    std::string data;
    auto index = std::make_shared<CWordsIndex>();
    if (!bucket.ReadKeyRecord(record, &data) ||
        !index->TakePlaces(placesOnly.Places(), static_cast<uint32_t>(size), std::move(data)))
        return std::make_shared<CWordsIndex>(placesOnly);
    std::lock_guard<std::mutex> guard(m_lock);
    KeepLocked(name, bucket, offset, size, since, index);
    return index;
}

void CWordsCache::Clear() {
    std::lock_guard<std::mutex> guard(m_lock);
    m_kept.Clear();
    m_places.Clear();
}

size_t CWordsCache::HeldBytes() const {
    std::lock_guard<std::mutex> guard(m_lock);
    return m_kept.HeldBytes() + m_places.HeldBytes();
}

void CWordsCache::SetBudget(size_t budgetBytes) {
    std::lock_guard<std::mutex> guard(m_lock);
    m_budget = budgetBytes;
}

uint64_t CWordsCache::Reads() const {
    std::lock_guard<std::mutex> guard(m_lock);
    return m_reads;
}

uint64_t CWordsCache::TakenFromPlaces() const {
    std::lock_guard<std::mutex> guard(m_lock);
    return m_fromPlaces;
}

uint64_t CWordsCache::TakenFromWriter() const {
    std::lock_guard<std::mutex> guard(m_lock);
    return m_taken;
}

bool CStoredWords::Read(uint32_t offset, uint8_t* data, size_t size) const {
    return m_bucket.ReadKeyRecordAt(m_record, offset, data, size);
}

CWordsCache& SearchWordsCache() {
    // Process-wide. Its lock (m_lock) guards the kept records, their byte
    // counts and the read count. Order (docs/locking.md): a leaf, taken with
    // the store mutex held (a search visiting a bucket) or with nothing held;
    // nothing else is taken under it, and a record is read from its file with
    // the lock released.
    static CWordsCache cache;
    return cache;
}
