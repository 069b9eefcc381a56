// Store enumeration: the cursor's reads and page-name file paths, the walk over
// one bucket (CStoreBucket::Enumerate) and the circular walk over a whole store
// in six passes (CBodyStore::ForEach). See store_enumeration.h.
#include "store/store_enumeration.h"

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "store/body_store.h"
#include "store/group_keys.h"
#include "store/store_bucket.h"

bool EntryCursor::ReadData(std::string* data) const { return ReadHead(data, 0); }

bool EntryCursor::ReadHead(std::string* data, uint32_t limit) const {
    if (!bucket || !keyRecord) {
        data->clear();
        return false;
    }
    return bucket->ReadKeyRecord(*keyRecord, data, limit);
}

std::string EntryCursor::PageNameFileOfWordsRecord(const char* wordsKey) const {
    return PageNameFileOfPagesRecord(PagesKeyOf(wordsKey).c_str());
}

std::string EntryCursor::PageNameFileOfPagesRecord(const char* pagesKey) const {
    const std::string folder = bucket ? bucket->Store().Folder() : std::string();
    return folder + "/" + std::to_string(static_cast<int32_t>(bucketNumber)) + "_" + pagesKey +
           ".ini";
}

int32_t CStoreBucket::Enumerate(EntryCallback callback, void* context, int32_t from, int32_t to,
                                int32_t phase) {
    int32_t result = 0;
    std::vector<std::string> removed;
    // Only the records present now are walked: keys a callback adds (by reading
    // an absent sibling) are not visited in this pass.
    const size_t present = m_keys.size();
    auto it = m_keys.begin();
    for (size_t ordinal = 0; ordinal < present && it != m_keys.end(); ++ordinal, ++it) {
        const int64_t place = static_cast<int64_t>(ordinal);
        if (place < from || place >= to || it->key.empty()) continue;
        EntryCursor cursor;
        cursor.bucketNumber = m_bucketNumber;
        cursor.ordinal = static_cast<int32_t>(ordinal);
        cursor.maskNumber = -1;
        cursor.phase = phase;
        cursor.bucket = this;
        cursor.keyRecord = &*it;
        result = callback(context, cursor, it->key.c_str());
        if (result == kEnumStop) break;
        if (result == kEnumDelete) removed.push_back(it->key);
    }
    for (const std::string& key : removed) RemoveKey(key.c_str());
    if (!removed.empty()) Save();
    return result;
}

namespace {

int32_t AddClamped(int32_t a, int32_t b) {
    const int64_t sum = int64_t{a} + b;
    return static_cast<int32_t>(std::clamp<int64_t>(sum, INT32_MIN, INT32_MAX));
}

// One pass: open the bucket (taking the store mutex), walk its window, close
// it. True when the callback asked to stop.
bool RunPass(CBodyStore& store, uint32_t bucketNumber, EntryCallback callback, void* context,
             int32_t from, int32_t to, int32_t phase) {
    CStoreBucket bucket(store, bucketNumber);
    return bucket.Enumerate(callback, context, from, to, phase) == kEnumStop;
}

}  // namespace

void CBodyStore::ForEach(EntryCallback callback, void* context, const StorePosition& start,
                         bool includeStart) {
    const uint32_t count = m_bucketCount;
    if (count == 0 || !callback) return;
    const uint32_t s = start.bucketNumber < count ? start.bucketNumber : 0;
    const int32_t p = start.ordinal;
    const int32_t next = AddClamped(p, 1);

    if (includeStart && RunPass(*this, s, callback, context, p, next, 1)) return;
    if (RunPass(*this, s, callback, context, next, kEnumNoLimit, 2)) return;
    for (uint32_t b = s + 1; b < count; ++b) {
        if (RunPass(*this, b, callback, context, -1, kEnumNoLimit, 2)) return;
    }
    for (uint32_t b = 0; b < s; ++b) {
        if (RunPass(*this, b, callback, context, -1, kEnumNoLimit, 2)) return;
    }
    if (RunPass(*this, s, callback, context, 0, p, 2)) return;
    RunPass(*this, s, callback, context, p, next, 0);
}
