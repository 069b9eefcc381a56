// CBodyStore: a keyed store of bucket files in one folder. Read-only after
// construction; may be used from any thread. Every access to its files goes
// through a short-lived CStoreBucket, which holds the store mutex.
#pragma once

#include <cstdint>
#include <string>

#include "store/store_enumeration.h"

class CMclNamedMutex;

class CBodyStore {
  public:
    // Stores the values and creates the folder (mode 0700); failure to create
    // it (for example because it exists) is ignored.
    CBodyStore(const std::string& folder, const std::string& extension, uint32_t bucketCount);
    virtual ~CBodyStore();
    CBodyStore(const CBodyStore&) = delete;
    CBodyStore& operator=(const CBodyStore&) = delete;

    const std::string& Folder() const { return m_folder; }
    const std::string& Extension() const { return m_extension; }
    uint32_t BucketCount() const { return m_bucketCount; }

    // BucketHash(key) modulo the bucket count.
    uint32_t BucketOf(const char* key) const;
    // folder + "/" + "<n><extension>".
    std::string BucketPath(uint32_t bucketNumber) const;

    // What Clear removes besides the bucket files: a page store's page-name
    // files hold every page's address, and clearing the pages removes them.
    enum class ClearedFiles { kBuckets, kBucketsAndPageNames };

    // Removes every bucket file of the store, and with kBucketsAndPageNames
    // each bucket's page-name files too. Each bucket is opened (taking the
    // store mutex) and its files deleted under it. False when a file is left
    // (no lock, or it could not be removed; the reason is logged).
    bool Clear(ClearedFiles files = ClearedFiles::kBuckets);

    // Visits every entry once, in circular order after start (six passes; each
    // pass takes the store mutex for its bucket only). A start bucket number
    // outside the store counts as bucket 0.
    void ForEach(EntryCallback callback, void* context, const StorePosition& start,
                 bool includeStart);

    // The mutex every bucket of this store takes: g_storeMutex, unless a test
    // chose another with UseMutex before the store was shared.
    CMclNamedMutex& Mutex() const { return *m_mutex; }
    void UseMutex(CMclNamedMutex& mutex) { m_mutex = &mutex; }

    // Page store only: removes a page from its dictionary (page_record.cpp).
    void ForgetPage(const char* pageAddress);

  private:
    std::string m_folder;
    uint32_t m_bucketCount;
    std::string m_extension;
    CMclNamedMutex* m_mutex;
};
