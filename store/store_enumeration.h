// Store enumeration: the callback contract, the cursor handed to a callback,
// and StorePosition, the remembered place of a page in the page store.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

class CStoreBucket;
struct StoreKeyRecord;

// The first four fields of an EntryCursor, copied by value.
struct StorePosition {
    uint32_t bucketNumber = 0;
    int32_t ordinal = 0;
    int32_t maskNumber = 0;
    int32_t phase = 2;
};

class EntryCursor {
  public:
    uint32_t bucketNumber = 0;
    int32_t ordinal = 0;
    int32_t maskNumber = -1;
    int32_t phase = 2;
    CStoreBucket* bucket = nullptr;
    StoreKeyRecord* keyRecord = nullptr;

    // The visited entry's whole data in *data (empty, and false, without).
    bool ReadData(std::string* data) const;
    // At most limit bytes from the start of the entry's data.
    bool ReadHead(std::string* data, uint32_t limit) const;
    StorePosition Position() const { return {bucketNumber, ordinal, maskNumber, phase}; }

    // Page-name file paths: "<folder>/<bucket>_u<key>.ini" for a words record
    // key, "<folder>/<bucket>_<key>.ini" for a pages record key, where folder
    // is the store's folder (the data folder for the page store).
    std::string PageNameFileOfWordsRecord(const char* wordsKey) const;
    std::string PageNameFileOfPagesRecord(const char* pagesKey) const;
};

// Results of an EntryCallback.
constexpr int32_t kEnumContinue = 0;
constexpr int32_t kEnumDelete = 1;
constexpr int32_t kEnumStop = 2;

using EntryCallback = int32_t (*)(void* context, EntryCursor& cursor, const char* key);

// Upper bound of an enumeration window meaning "no upper limit".
constexpr int32_t kEnumNoLimit = 9999999;

// The files that lie beside the bucket files for one bucket's records, named
// "<bucket>_<mark><key><suffix>": page-name files ("_u....ini"), title files
// ("_u....titles") and words places ("_w....places"). Their paths in folder,
// in name order; a folder that cannot be listed holds none.
std::vector<std::string> BucketFilesOf(const std::string& folder, uint32_t bucketNumber, char mark,
                                       std::string_view suffix);

// Removes every file BucketFilesOf names. Each one left is logged as "Unable
// to remove the <kind> <path>: <reason>"; false when one is left.
bool RemoveBucketFilesOf(const std::string& folder, uint32_t bucketNumber, char mark,
                         std::string_view suffix, const char* kind);
