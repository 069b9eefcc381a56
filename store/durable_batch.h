// CDurableBatch: a run of bucket writes that reaches the disk as one. While
// a batch is open on a thread, the buckets of its store that this thread
// writes put their data and directories in free ranges as always, but keep
// their headers back: the file on disk still names only what it named
// before. Commit() then, for each file written, syncs the file (the data),
// writes its header, and syncs it again. So a header on disk never names
// bytes that a power loss can take away, and a batch of pages costs one
// round of syncs per file written, not one per page.
//
// A bucket written outside any batch syncs the same way at each header
// (store/store_bucket.h).
//
// The batch holds the store mutex from construction to destruction, so no
// other thread or process sees a file between a write and its header. A
// bucket whose header waits hands its state (the open file, its keys and
// ranges) to the batch when it is destroyed, and the next bucket of the same
// file on this thread takes it up instead of reading the old header.
//
// The page-name files written on the thread meanwhile wait too: each name is
// kept in the batch (and read back from it on this thread), and Commit
// replaces each file once with all its names, before any header, so a
// header on disk never names a page whose name could still be lost, and a
// batch replaces each page-name file once, not once per page.
//
// One thread only, scoped; a batch opened while another is open on the
// thread joins it (its Commit does nothing; the outer one commits).
// Destruction commits what was not committed.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "platform/file.h"
#include "platform/file_system.h"
#include "store/kept_directories.h"
#include "store/named_mutex.h"
#include "store/store_bucket.h"

// What a bucket whose header waits for its batch's sync round hands to the
// next bucket of its file.
struct WaitingBucket {
    platform::CFile file;
    LoadedDirectory directory;
    std::vector<StoreExtent> committed;
    platform::FileStamp loadedStamp;
    uint16_t loadedSaveCounter = 0;
    bool writeLogged = false;
    bool writeFailed = false;
};

class CBodyStore;

class CDurableBatch {
  public:
    explicit CDurableBatch(CBodyStore& store);
    ~CDurableBatch();
    CDurableBatch(const CDurableBatch&) = delete;
    CDurableBatch& operator=(const CDurableBatch&) = delete;

    // Syncs each file written, writes its header and syncs it. False when a
    // sync or a header write failed (logged by the bucket): what the batch
    // wrote to that file is then not known to be on disk. Later writes of
    // the batch commit at destruction.
    bool Commit();

    // The batch open on this thread for store, or null when there is none.
    static CDurableBatch* OpenFor(const CBodyStore& store);
    // Whether a bucket's header waits for Commit (false while committing:
    // the header is written at once).
    bool KeepsHeadersBack() const { return !m_committing; }

    // The batch open on this thread whose page-name writes wait for Commit,
    // or null.
    static CDurableBatch* KeepingNames();
    // For CPageNameFile: the name of maskNumber in the page-name file at
    // path, as written in this batch; false when the batch wrote none.
    bool WaitingName(const std::string& path, int maskNumber, std::string* name) const;
    void KeepName(const std::string& path, int maskNumber, std::string name);

    // For CStoreBucket: a bucket whose header waits leaves its state here,
    // and the next bucket of that file takes it.
    void Leave(uint32_t bucketNumber, WaitingBucket state);
    bool Take(uint32_t bucketNumber, WaitingBucket* state);

  private:
    CBodyStore& m_store;
    CMclAutoLock m_lock;
    CDurableBatch* m_outer;
    // Writes the waiting page names, each file once. False when one failed
    // (logged).
    bool WriteNames();

    std::map<uint32_t, WaitingBucket> m_waiting;
    // By page-name file: its mask numbers and names in the order written.
    std::map<std::string, std::vector<std::pair<int, std::string>>> m_names;
    bool m_committing = false;
};
