// Damaged records of the page store: dictionaries whose pages record or
// words record cannot be read whole, and bucket files that cannot be read at
// all. Reading the store never removes them (a search skips them, the status
// report shows them); a write to such a dictionary, or an explicit repair
// (DropDamagedRecords), does.
//
// Every function opens buckets, so it takes the store mutex bucket by bucket.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

class CBodyStore;
class CStoreBucket;

struct DamagedRecord {
    uint32_t bucketNumber = 0;
    // The dictionary's pages record key ("u<N>"); empty for a bucket file
    // that cannot be read at all.
    std::string pagesKey;
    bool pagesUnreadable = false;
    bool wordsUnreadable = false;
    // The addresses of the pages it holds, as far as the page-name files
    // tell them (for a bucket file: every page-name file of the bucket).
    std::vector<std::string> pages;

    // "bucket 3, dictionary u0" or "bucket 3 file"; what a repair is given
    // back to name the records it may drop.
    std::string Identity() const;
    // "bucket 3, dictionary u0: the words record cannot be read (2 pages)".
    std::string Describe() const;
};

// One dictionary of an open bucket; nothing when both records read whole.
std::optional<DamagedRecord> CheckGroup(CStoreBucket& bucket, const std::string& pagesKey);
// An open bucket whose file could not be loaded; nothing when it loaded (or
// was not opened because the store lock was unavailable).
std::optional<DamagedRecord> CheckBucketFile(CStoreBucket& bucket);

// Every damaged record of the store, bucket by bucket.
std::vector<DamagedRecord> FindDamagedRecords(CBodyStore& store);

// Drops the records named by identities (Identity()) that are still damaged:
// both records of a dictionary, or for a bucket file, the whole file is
// started afresh. Returns the records dropped. The page-name files stay; new
// pages overwrite their names.
std::vector<DamagedRecord> DropDamagedRecords(CBodyStore& store,
                                              const std::vector<std::string>& identities);
