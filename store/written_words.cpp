// The words records this process wrote last (see written_words.h).
#include "store/written_words.h"

#include <algorithm>

namespace {

// Only where every 16th block of record starts, when that is less than it
// holds.
std::shared_ptr<const CWordsIndex> PlacesOf(const CWrittenWords::Record& record) {
    if (!record.index || record.index->KnowsOnlyPlaces()) return record.index;
    auto places = std::make_shared<CWordsIndex>();
    if (!places->TakePlaces(record.index->Places(), static_cast<uint32_t>(record.size)))
        return record.index;
    return places;
}

}  // namespace

void CWrittenWords::Keep(Record record) {
    std::lock_guard<std::mutex> guard(m_lock);
    std::erase_if(m_records, [&](const Record& kept) {
        return kept.path == record.path && kept.key == record.key;
    });
    m_records.push_back(std::move(record));
    while (m_records.size() > kMaxRecords) m_records.pop_front();
    if (m_records.size() > kRecentRecords) {
        Record& older = m_records[m_records.size() - kRecentRecords - 1];
        older.index = PlacesOf(older);
    }
}

bool CWrittenWords::Take(const std::string& path, const std::string& key, int32_t offset,
                         int32_t size, Record* record) {
    m_wanted.store(true, std::memory_order_relaxed);
    std::lock_guard<std::mutex> guard(m_lock);
    auto it = std::find_if(m_records.begin(), m_records.end(), [&](const Record& kept) {
        return kept.path == path && kept.key == key && kept.offset == offset && kept.size == size;
    });
    if (it == m_records.end()) return false;
    *record = std::move(*it);
    m_records.erase(it);
    return true;
}

void CWrittenWords::Clear() {
    std::lock_guard<std::mutex> guard(m_lock);
    m_records.clear();
}

CWrittenWords& WrittenWords() {
    // Process-wide. Its lock (m_lock) guards the records: a leaf, taken
    // under the store mutex (a bucket's writer) or the words cache's lock.
    static CWrittenWords written;
    return written;
}
