// CStoreBucket: one open bucket file of a CBodyStore, for one operation or one
// enumeration pass. Takes the store mutex (the store's Mutex(), g_storeMutex)
// before anything else and holds it until destruction; reads the header afresh
// at construction, and the directory too unless the file is in the state an
// earlier load left it in (store/kept_directories.h). A file the bucket only
// read stays open for the next bucket of it (store/kept_files.h). Used by one
// thread only; not copyable.
// docs/formats-store.md describes the file byte by byte.
//
// If the store mutex cannot be taken, the bucket never touches its file: it
// behaves as a bucket whose file cannot be opened (not loaded, no keys, reads
// give no data, writes fail) and logs "Store lock unavailable: <path>".
//
// Damaged files (outside input) never make the bucket read outside its
// buffers: a header or directory that points outside the file, overlapping
// ranges or a directory without its end marker make the bucket *not loaded*,
// as a wrong version does; an entry whose range lies past the end of the file
// reads as no data.
//
// A file that cannot be read (a failed read, or fewer bytes than the file
// holds) is not damage: the bucket logs "Unable to read store file <path>:
// <reason>" once and from then on writes nothing to it (status
// kStatusReadFailed), so that a failing device never makes it start the
// file afresh over sound data. A file that cannot be opened is not opened
// again by the same bucket.
//
// A file that may be read but not written (a read-only mount, a folder or
// file without write permission) is opened for reading: the bucket loads and
// reads it as any other, every write fails (kStatusWriteFailed), and the
// first such file of the process logs "The store in <folder> cannot be
// written (<reason>): it is read, and nothing is saved to it". A missing or
// empty file of such a store reads as an empty bucket.
//
// Reads and writes are positioned (platform/file.h) on the one open file:
// nothing is buffered, so a read sees every byte written before it.
//
// Before a header is written the file is synced, and after it the file is
// synced again: a header on disk never names bytes that a power loss could
// take away, and a write counts as done only once its header is on disk. A
// failed sync is a failed write. Inside a batch (store/durable_batch.h) the
// header waits for the batch's one sync round instead.
//
// Status words: low 16 bits 1 for success, 0 for failure; high 16 bits a code
// (kStatusEntryWritten, kStatusWrongVersion, kStatusNoFile, and this
// implementation's kStatusDamaged, kStatusKeyTooLong, kStatusWriteFailed,
// kStatusReadFailed).
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <list>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/file.h"
#include "platform/file_system.h"
#include "store/bucket_compaction.h"
#include "store/bucket_format.h"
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

struct LoadedDirectory;

constexpr uint32_t kStatusOk = 1;
constexpr uint32_t kStatusEntryWritten = (2004u << 16) | 1u;
constexpr uint32_t kStatusWrongVersion = 1005u << 16;
constexpr uint32_t kStatusNoFile = 3000u << 16;
// Load: the header or directory is unsound (the bucket is not loaded).
constexpr uint32_t kStatusDamaged = 1006u << 16;
// WriteEntry: the key is longer than 255 bytes; nothing was written.
constexpr uint32_t kStatusKeyTooLong = 2005u << 16;
// WriteEntry/reset: the file refused a write (for example a full disk).
constexpr uint32_t kStatusWriteFailed = 2006u << 16;
// Load/WriteEntry: the file could not be read; nothing is written to it.
constexpr uint32_t kStatusReadFailed = 1007u << 16;
constexpr size_t kMaxStoreKeyLength = 255;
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
    // False when the store mutex could not be taken (the file is not touched).
    bool HoldsLock() const { return m_lock.Held(); }
    // True once a read of the file failed (see above): what was read may be
    // incomplete, and nothing is written.
    bool ReadFailed() const { return m_readFailed; }
    // True when the file could be opened for reading only (a read-only
    // store): it is read as it is and every write fails.
    bool ReadOnly() const { return m_readOnly; }
    // The file as it was when the bucket was opened and loaded, and the save
    // counter its header held then. Every write of the store changes both,
    // so what was read from a file in this state may be kept and used again
    // while a later bucket of the same file finds the same state.
    const platform::FileStamp& LoadedStamp() const { return m_loadedStamp; }
    uint16_t LoadedSaveCounter() const { return m_loadedSaveCounter; }

    // How many bytes of the directory follow its first end marker. The
    // writer sizes the directory to end with it; a record zeroed in place
    // reads as an early end that hides the keys after it (loading stops
    // there, as the format says). 0 when not loaded or it cannot be read.
    int32_t DirectoryBytesHidden();
    // Whether the file held no header through its directory fields when it
    // was loaded (missing, empty or cut short): it was read, or started
    // afresh, as a bucket without keys.
    bool LoadedWithoutDirectory() const { return m_loadedWithoutDirectory; }

    // Finds or adds the key record, then reads its data whole into *data.
    // False (data empty) when the entry has no data.
    bool ReadEntry(const char* key, std::string* data);
    // Whether the file holds every byte of a key record's range (a record
    // without data does); false for a range past the end of a damaged or cut
    // file.
    bool LiesInFile(const StoreKeyRecord& record);
    // Reads a key record's data, at most limit bytes when limit is not 0.
    bool ReadKeyRecord(const StoreKeyRecord& record, std::string* data, uint32_t limit = 0);
    // Reads size bytes of a key record's data from offset; false when they
    // do not lie inside it or cannot be read.
    bool ReadKeyRecordAt(const StoreKeyRecord& record, uint32_t offset, uint8_t* data, size_t size);
    // Writes an entry, then the directory and the header. Returns a status word:
    // kStatusEntryWritten, or a failure (kStatusKeyTooLong for a key longer than
    // 255 bytes, kStatusNoFile, kStatusWriteFailed). A bucket that is not
    // loaded logs "Corrupt/unreadable store <path>" and is reset first.
    uint32_t WriteEntry(const char* key, const void* data, uint32_t size);
    // Drops the key record from the key list (callers save afterwards).
    void RemoveKey(const char* key);
    // Writes the directory, then the header. Does nothing (false) when not
    // loaded; false when the file refused a write.
    bool Save();
    // Writes a header that waits for the batch's sync round (see
    // store/durable_batch.h): syncs the file, writes the header and syncs it.
    // True when no header waits.
    bool WriteWaitingHeader();
    // Drops every key and initialises the file as a new one (the repair of a
    // file that cannot be loaded; refused with kStatusReadFailed when the
    // file could not be read). A status word, as for a load.
    uint32_t StartAfresh();
    // Gives up the file handle (kept open for a later bucket when this one
    // only read it); the next read or write reopens it.
    void CloseFile();

    // How the file's bytes are used: its length, the bytes its header,
    // directory and records take, and its largest record. All 0 when not
    // loaded. See store/bucket_compaction.h. fileBytes: the file's length
    // when the caller has just had it; -1 asks the file.
    BucketUse Use(int64_t fileBytes = -1) const;
    // Rewrites the file with every record laid out tightly, when rule says
    // its free ranges are worth it (store/bucket_compaction.h). True when the
    // file was compacted. fileBytes as for Use.
    bool CompactIf(CompactionRule rule, int64_t fileBytes = -1);

    // Visits the key records whose ordinal lies in [from, to) (those present
    // when the walk starts; empty keys are counted but not visited); returns the
    // last callback result, or 0 when the callback was not called. Keys whose
    // callback returned kEnumDelete are removed afterwards and, if any was, the
    // bucket is saved. REQUIRES: callbacks do not remove keys themselves.
    int32_t Enumerate(EntryCallback callback, void* context, int32_t from, int32_t to,
                      int32_t phase);

    StoreKeyRecord* FindKey(const char* key);
    // A key longer than 255 bytes may be added in memory (it never has data and
    // is never written to the directory).
    StoreKeyRecord& FindOrAddKey(const char* key);
    const std::list<StoreKeyRecord>& Keys() const { return m_keys; }

  private:
    bool OpenFile();
    void Load();
    void NoteLoadedState();
    bool TakeKeptDirectory(const platform::FileStamp& stamp,
                           const std::array<uint8_t, BucketHeader::kEncodedLength>& header);
    void LoadFile(const uint8_t* raw, size_t got);
    // Takes a sound file's keys and ranges as the bucket's own.
    void Adopt(LoadedDirectory&& loaded);
    bool LoadDirectory(const StoreExtent& directory, std::list<StoreKeyRecord>* keys,
                       std::vector<StoreExtent>* extents);
    uint32_t Reset();
    bool WriteDirectory();
    // The directory's bytes for keys, its end marker last.
    static void EncodeDirectory(const std::list<StoreKeyRecord>& keys, std::vector<uint8_t>* out);
    // The header naming directory, with this file's reserved range, into raw.
    void EncodeHeader(uint16_t saveCounter, const std::optional<StoreExtent>& directory,
                      uint8_t* raw) const;
    // The header naming the ranges in use: kept back while this thread's
    // batch of the store is open, else written at once (WriteHeaderNow).
    bool WriteHeader();
    bool WriteHeaderNow();
    // Brings the file's bytes to the disk; false (logged) when it fails.
    bool SyncFile();
    bool TakeWaitingState();
    bool LeaveWaitingState();
    // First fit from byte 34 over the extents sorted by offset; writes the
    // bytes there. The offset, or -1 when nothing could be written.
    int32_t Allocate(const void* data, int32_t size);
    void ReleaseExtent(const StoreExtent& extent);
    bool WriteAt(int64_t offset, const void* data, size_t size);
    // The compaction itself (store/bucket_compaction.cpp).
    bool Compact();
    bool WriteCompactCopy(platform::CFile& copy, std::vector<StoreExtent>* records,
                          StoreExtent* directory);
    void TakeCompactCopy(platform::CFile& copy, const std::vector<StoreExtent>& records,
                         const StoreExtent& directory);
    // The file's length afterwards (-1 when it cannot be had).
    int64_t GiveBackFreeTail();
    // The file's length now; -1 when it cannot be had.
    int64_t FileSize() const;
    // The file's length for reading: as loaded while nothing was written.
    int64_t ReadSize();
    // Reads up to size bytes at offset; how many. Fewer than the file holds
    // there, or a failure, marks the file unreadable.
    size_t ReadUpTo(int64_t offset, void* data, size_t size);
    // Reads exactly size bytes at offset.
    bool ReadAt(int64_t offset, void* data, size_t size);
    void NoteReadFailure(const std::string& reason);

    CBodyStore& m_store;
    std::string m_path;
    std::list<StoreKeyRecord> m_keys;
    platform::CFile m_file;
    CMclAutoLock m_lock;
    uint32_t m_bucketNumber;
    std::optional<std::vector<StoreExtent>> m_extents;
    std::optional<StoreExtent> m_directoryExtent;
    // The ranges the header on disk refers to (as loaded, or as of the last
    // header written): never written over before the next header.
    std::vector<StoreExtent> m_committed;
    int32_t m_reservedOffset = 0;
    int32_t m_reservedSize = 0;
    uint16_t m_saveCounter = 0;
    platform::FileStamp m_loadedStamp;
    // The stamp of a kept file as it was handed to this bucket.
    std::optional<platform::FileStamp> m_takenStamp;
    uint16_t m_loadedSaveCounter = 0;
    uint32_t m_loadStatus = 0;
    bool m_wrote = false;       // some write reached the file (or was tried)
    bool m_readFailed = false;  // some read failed (logged once)
    bool m_loadedWithoutDirectory = false;
    bool m_readOnly = false;     // opened for reading only: nothing is written
    bool m_headerWaits = false;  // the header waits for the batch's sync round
    bool m_writeFailed = false;  // a write failed: a waiting header is never written
    int m_openError = 0;         // errno of the first failed open (logged once)

    // Writes noted in BucketWriteLog() since the file's last noted state.
    bool m_writeLogged = false;
};
