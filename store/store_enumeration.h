// Store enumeration: the callback contract, the cursor handed to a callback,
// and StorePosition, the remembered place of a page in the page store.
#pragma once

#include <cstdint>
#include <string>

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
