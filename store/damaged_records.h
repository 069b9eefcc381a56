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
#include <utility>
#include <vector>

class CBodyStore;
class CStoreBucket;

struct DamagedRecord {
    uint32_t bucketNumber = 0;
    // The dictionary's pages record key ("u<N>"); empty for a bucket file
    // that cannot be read at all, and for a lone entry.
    std::string pagesKey;
    // An entry of no dictionary whose range the file does not hold.
    std::string entryKey;
    // The bucket's directory ends early (CStoreBucket::DirectoryBytesHidden),
    // or the file lost it with its header while page names of the bucket
    // remain (CStoreBucket::LoadedWithoutDirectory): the keys after its end
    // are lost; pages names the pages of page-name
    // files whose dictionary is not among the keys left. Repair writes the
    // directory anew with the keys left and removes those page-name files.
    bool directoryCut = false;
    bool pagesUnreadable = false;
    // The words record cannot be read, or has lost pages (rightly named
    // pages that the words of their own address do not find).
    bool wordsUnreadable = false;
    // Both records read whole, but the page-name file does not name every
    // page as its writer wrote it: repair drops the pages whose names cannot
    // be trusted (untrustedKeys; pages holds their names as far as known)
    // and writes the file anew with trustedNames.
    bool namesOnly = false;
    std::vector<uint32_t> untrustedKeys;
    std::vector<std::pair<int, std::string>> trustedNames;
    // The addresses of the pages it holds, as far as the page-name files
    // tell them (for a bucket file: every page-name file of the bucket).
    std::vector<std::string> pages;

    // "bucket 3, dictionary u0", "bucket 3, entry k" or "bucket 3 file";
    // what a repair is given back to name the records it may drop.
    std::string Identity() const;
    // "bucket 3, dictionary u0: the words record cannot be read (2 pages)".
    std::string Describe() const;
};

// One dictionary of an open bucket; nothing when both records read whole.
std::optional<DamagedRecord> CheckGroup(CStoreBucket& bucket, const std::string& pagesKey);
// An open bucket whose file could not be loaded; nothing when it loaded (or
// was not opened because the store lock was unavailable).
std::optional<DamagedRecord> CheckBucketFile(CStoreBucket& bucket);

// The page-name files of an open bucket whose dictionary is not among its
// keys.
std::vector<std::string> OrphanNameFiles(CStoreBucket& bucket);
// An open bucket whose directory hides keys: it ends early, or the header
// was cut before it while page names of the bucket remain; nothing else.
std::optional<DamagedRecord> CheckBucketDirectory(CStoreBucket& bucket);

// Every damaged record of the store, bucket by bucket. A dictionary is
// damaged too when its pages cannot be proved by what the store holds
// (store/group_trust.h).
std::vector<DamagedRecord> FindDamagedRecords(CBodyStore& store);

// Drops the records named by identities (Identity()) that are still damaged:
// both records of a dictionary, a lone entry, or for a bucket file, the whole
// file is started afresh. Returns the records dropped. The page-name files stay; new
// pages overwrite their names.
std::vector<DamagedRecord> DropDamagedRecords(CBodyStore& store,
                                              const std::vector<std::string>& identities);
