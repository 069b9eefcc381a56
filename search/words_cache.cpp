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

std::shared_ptr<const CWordsIndex> CWordsCache::Find(CStoreBucket& bucket,
                                                     const StoreKeyRecord& record) {
    const std::string name = KeptName(bucket, record);
    const int32_t offset = record.extent ? record.extent->offset : 0;
    const int32_t size = record.extent ? record.extent->size : 0;
    {
        std::lock_guard<std::mutex> guard(m_lock);
        const Kept* kept = m_kept.Find(name, [&](const Kept& k) {
            return k.stamp.size >= 0 && k.stamp == bucket.LoadedStamp() &&
                   k.saveCounter == bucket.LoadedSaveCounter() && k.offset == offset &&
                   k.size == size;
        });
        if (kept) return kept->index;
    }

    std::string data;
    bucket.ReadKeyRecord(record, &data);
    auto index = std::make_shared<CWordsIndex>();
    index->Build(std::move(data));

    std::lock_guard<std::mutex> guard(m_lock);
    ++m_reads;
    m_kept.Keep(name, Kept{bucket.LoadedStamp(), bucket.LoadedSaveCounter(), offset, size, index},
                index->HeldBytes());
    return index;
}

void CWordsCache::Clear() {
    std::lock_guard<std::mutex> guard(m_lock);
    m_kept.Clear();
}

size_t CWordsCache::HeldBytes() const {
    std::lock_guard<std::mutex> guard(m_lock);
    return m_kept.HeldBytes();
}

uint64_t CWordsCache::Reads() const {
    std::lock_guard<std::mutex> guard(m_lock);
    return m_reads;
}

CWordsCache& SearchWordsCache() {
    static CWordsCache cache;
    return cache;
}
