// CStoreBucket: one open bucket file of a CBodyStore, for one operation or one
// enumeration pass. Takes the store mutex (g_storeMutex) before anything else
// and holds it until destruction; reads the header and directory afresh at
// construction. Used by one thread only; not copyable.
//
// Status words: low 16 bits 1 for success, 0 for failure; high 16 bits a code
// (kStatusEntryWritten, kStatusWrongVersion, kStatusNoFile).
#pragma once

#include <cstdint>
#include <cstdio>
#include <list>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "store/named_mutex.h"
#include "store/store_enumeration.h"

class CBodyStore;

struct StoreExtent {
    int32_t offset = 0;
    int32_t size = 0;
};

// One directory record of a bucket: a key and the extent of its data, or none
// when the entry has no data. Records live in a std::list so that pointers to
// them (EntryCursor::keyRecord) stay valid while keys are added.
struct StoreKeyRecord {
    std::string key;
    std::optional<StoreExtent> extent;
};

constexpr uint32_t kStatusOk = 1;
constexpr uint32_t kStatusEntryWritten = (2004u << 16) | 1u;
constexpr uint32_t kStatusWrongVersion = 1005u << 16;
constexpr uint32_t kStatusNoFile = 3000u << 16;
inline bool StatusSucceeded(uint32_t status) { return (status & 0xFFFFu) == 1; }

class CStoreBucket {
public:
    CStoreBucket(CBodyStore& store, const char* key);
    CStoreBucket(CBodyStore& store, uint32_t bucketNumber);
    ~CStoreBucket();
    CStoreBucket(const CStoreBucket&) = delete;
    CStoreBucket& operator=(const CStoreBucket&) = delete;

    uint32_t Number() const { return m_bucketNumber; }
    const std::string& Path() const { return m_path; }
    CBodyStore& Store() const { return m_store; }
    bool IsLoaded() const { return m_extents.has_value(); }
    uint32_t LoadStatus() const { return m_loadStatus; }

    // Finds or adds the key record, then reads its data whole. The buffer is
    // malloc'ed; the caller frees it. False (data null, size 0) when the entry
    // has no data.
    bool ReadEntry(const char* key, uint8_t** data, uint32_t* size);
    // Reads a key record's data, at most limit bytes when limit is not 0.
    bool ReadKeyRecord(const StoreKeyRecord& record, uint8_t** data, uint32_t* size, uint32_t limit);
    // Writes an entry, then the directory and the header. Returns a status word.
    uint32_t WriteEntry(const char* key, const void* data, uint32_t size);
    // Drops the key record from the key list (callers save afterwards).
    void RemoveKey(const char* key);
    // Writes the directory, then the header.
    void Save();
    // Closes the file handle; the next read or write reopens it.
    void CloseFile();

    // Visits the key records whose ordinal lies in [from, to); returns the last
    // callback result, or 0 when the callback was not called.
    int32_t Enumerate(EntryCallback callback, void* context, int32_t from, int32_t to, int32_t phase);

    StoreKeyRecord* FindKey(const char* key);
    StoreKeyRecord& FindOrAddKey(const char* key);
    const std::list<StoreKeyRecord>& Keys() const { return m_keys; }

    // Sequential reading for CEntryStream in read mode: position the file at
    // the start of a record's data, then read raw bytes from there.
    bool SeekToData(const StoreKeyRecord& record);
    size_t ReadRaw(void* buffer, size_t bytes);

private:
    // Implementation helpers (store_bucket.cpp) may be added here.
    bool OpenFile();
    void Load();
    void LoadDirectory();
    uint32_t Reset();
    void WriteDirectory();
    void WriteHeader();
    int32_t Allocate(const void* data, int32_t size);
    void ReleaseExtent(const StoreExtent& extent);

    CBodyStore& m_store;
    std::string m_path;
    std::list<StoreKeyRecord> m_keys;
    std::FILE* m_file = nullptr;
    CMclAutoLock m_lock;
    uint32_t m_bucketNumber;
    std::optional<std::vector<StoreExtent>> m_extents;
    std::optional<StoreExtent> m_directoryExtent;
    int32_t m_reservedOffset = 0;
    int32_t m_reservedSize = 0;
    uint16_t m_saveCounter = 0;
    uint32_t m_loadStatus = 0;
};
