// Keeping looked-up words records across searches (see words_cache.h).
#include "search/words_cache.h"

#include "store/least_recently_used.h"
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
        auto it = m_kept.find(name);
        if (it != m_kept.end()) {
            Kept& kept = it->second;
            if (kept.stamp.size >= 0 && kept.stamp == bucket.LoadedStamp() &&
                kept.saveCounter == bucket.LoadedSaveCounter() && kept.offset == offset &&
                kept.size == size) {
                kept.lastUse = ++m_clock;
                return kept.index;
            }
            m_heldBytes -= kept.index->HeldBytes();
            m_kept.erase(it);
        }
    }

    std::string data;
    bucket.ReadKeyRecord(record, &data);
    auto index = std::make_shared<CWordsIndex>();
    index->Build(std::move(data));

    std::lock_guard<std::mutex> guard(m_lock);
    ++m_reads;
    Kept kept{bucket.LoadedStamp(), bucket.LoadedSaveCounter(), offset, size, index, ++m_clock};
    auto [it, added] = m_kept.insert_or_assign(name, std::move(kept));
    (void)it;
    (void)added;
    m_heldBytes += index->HeldBytes();
    DropOverBudgetLocked();
    return index;
}

void CWordsCache::DropOverBudgetLocked() {
    while (m_heldBytes > m_budget && m_kept.size() > 1) {
        auto oldest = LeastRecentlyUsed(m_kept);
        m_heldBytes -= oldest->second.index->HeldBytes();
        m_kept.erase(oldest);
    }
}

void CWordsCache::Clear() {
    std::lock_guard<std::mutex> guard(m_lock);
    m_kept.clear();
    m_heldBytes = 0;
}

size_t CWordsCache::HeldBytes() const {
    std::lock_guard<std::mutex> guard(m_lock);
    return m_heldBytes;
}

uint64_t CWordsCache::Reads() const {
    std::lock_guard<std::mutex> guard(m_lock);
    return m_reads;
}

CWordsCache& SearchWordsCache() {
    static CWordsCache cache;
    return cache;
}
