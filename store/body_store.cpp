// CBodyStore: bucket numbers and paths, the circular walk over the whole
// store in six passes (ForEach), forgetting a page, and clearing a store.
#include "store/body_store.h"

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstring>

#include "platform/file_system.h"
#include "services/error_log.h"
#include "services/text_hash.h"
#include "store/kept_files.h"
#include "store/page_name_file.h"
#include "store/page_record.h"
#include "store/page_titles.h"
#include "store/process_stores.h"
#include "store/store_bucket.h"
#include "store/words_places_file.h"

namespace {
constexpr unsigned kStoreFolderMode = 0700;
}

CBodyStore::CBodyStore(const std::string& folder, const std::string& extension,
                       uint32_t bucketCount)
    : m_folder(folder), m_bucketCount(bucketCount), m_extension(extension), m_mutex(&g_storeMutex) {
    platform::CreateFolder(m_folder, kStoreFolderMode);  // an existing folder is fine
}

CBodyStore::~CBodyStore() = default;

uint32_t CBodyStore::BucketOf(const char* key) const {
    if (!key || m_bucketCount == 0) return 0;
    return BucketHash(key) % m_bucketCount;
}

// The folder, a "/" unless it ends with one (an empty folder gets none), then
// "<n><extension>" with one leading "/" dropped.
std::string CBodyStore::BucketPath(uint32_t bucketNumber) const {
    std::string name = std::to_string(bucketNumber) + m_extension;
    if (!name.empty() && name.front() == '/') name.erase(0, 1);
    std::string path = m_folder;
    if (!path.empty() && path.back() != '/') path += '/';
    return path + name;
}

namespace {

bool RemoveStoreFile(const std::string& path) {
    int error = 0;
    if (platform::RemoveFile(path, &error)) return true;
    LogError("Unable to remove store file %s: %s", path.c_str(), std::strerror(error));
    return false;
}

}  // namespace

bool CBodyStore::Clear(ClearedFiles files) {
    bool cleared = true;
    for (uint32_t n = 0; n < m_bucketCount; ++n) {
        CStoreBucket bucket(*this, n);
        bucket.CloseFile();
        KeptFiles().Forget(bucket.Path());  // no handle keeps the removed file
        if (!bucket.HoldsLock()) {
            cleared = false;  // the bucket logged it
            continue;
        }
        cleared = RemoveStoreFile(bucket.Path()) && cleared;
        if (files == ClearedFiles::kBucketsAndPageNames)
            cleared = RemoveBucketPageNameFiles(m_folder, n) && cleared;
        cleared = RemoveBucketTitleFiles(m_folder, n) && cleared;
        RemoveBucketPlacesFiles(m_folder, n);  // stale anyway: only space
    }
    return cleared;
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

void CBodyStore::ForgetPage(const char* pageAddress) {
    // A page that is not stored is not written in to be forgotten: that left
    // its name behind, and an empty address a name line no page has.
    if (pageAddress == nullptr || *pageAddress == '\0') return;
    CPageRecord record(*this, pageAddress, "ws");
    // A bucket that could not be looked through goes on to the save, which
    // fails and counts the forget as not done.
    if (!record.Found() && record.LookedThrough()) return;
    CDictionary* dictionary = record.Dictionary();
    const bool removed = dictionary && dictionary->masks.RemovePageKey(record.PageKey(), true);
    const int number = record.Mask().Any() ? record.Mask().Lowest() : -1;
    // The title goes after its page: a crash in between leaves a title that
    // no page's key matches, which no reader shows.
    if (record.Save() && removed && number >= 0)
        RemoveTitle(TitleFileOf(record.PageNameFile()), static_cast<uint16_t>(number));
}
