// Keeping looked-up words records across searches (see words_cache.h).
#include "search/words_cache.h"

#include "store/store_bucket.h"

namespace {

std::string KeptName(const CStoreBucket& bucket, const StoreKeyRecord& record) {
    std::string name = bucket.Path();
    name.push_back('\0');
    name += record.key;
    return name;
}

}  // namespace

const CWordsCache::Kept* CWordsCache::FindLocked(const std::string& name,
                                                 const CStoreBucket& bucket, int32_t offset,
                                                 int32_t size) {
    auto sameState = [&](const Kept& k) {
        return k.stamp.size >= 0 && k.stamp == bucket.LoadedStamp() &&
               k.saveCounter == bucket.LoadedSaveCounter() && k.offset == offset && k.size == size;
    };
    if (const Kept* kept = m_kept.Find(name, sameState)) return kept;
    return m_places.Find(name, sameState);
}

std::shared_ptr<const CWordsIndex> CWordsCache::Find(CStoreBucket& bucket,
                                                     const StoreKeyRecord& record) {
    const std::string name = KeptName(bucket, record);
    const int32_t offset = record.extent ? record.extent->offset : 0;
    const int32_t size = record.extent ? record.extent->size : 0;
    {
        std::lock_guard<std::mutex> guard(m_lock);
        if (const Kept* kept = FindLocked(name, bucket, offset, size)) return kept->index;
    }

    std::string data;
    bucket.ReadKeyRecord(record, &data);
    auto index = std::make_shared<CWordsIndex>();
    index->Build(std::move(data));

    std::lock_guard<std::mutex> guard(m_lock);
    ++m_reads;
    const bool whole = m_kept.HeldBytes() + index->HeldBytes() <= m_budget;
    if (!whole) index->DropRecord();
    Kept kept{bucket.LoadedStamp(), bucket.LoadedSaveCounter(), offset, size, index};
    (whole ? m_kept : m_places).Keep(name, std::move(kept), index->HeldBytes());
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
