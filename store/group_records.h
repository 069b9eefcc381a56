// Loading a dictionary group's two records (the pages record u<N> and the
// words record <N>) from an open bucket into a CDictionary, and saving them
// back. The page record, the page search and the status report all go
// through these; docs/formats-dictionary.md has the bytes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "dictionary/dictionary.h"
#include "dictionary/page_mask.h"
#include "dictionary/page_table.h"

class CStoreBucket;

// How LoadGroupPages / LoadGroup read.
struct GroupLoadOptions {
    // Pages record: pages older than the expiry are dropped, except the page
    // whose key is keepKey.
    bool expire = false;
    uint32_t keepKey = kNoPageKey;
    // Words record: the kept page's bit is left out of every word (a page
    // record adds that page's words afresh).
    bool leaveOutKeptPage = false;
    // A key missing from the directory is added to the bucket's key list in
    // memory, as CStoreBucket::ReadEntry does (the status report and the
    // search); otherwise it is only looked up.
    bool addMissingKeys = false;
};

struct GroupLoad {
    bool pagesRead = false;
    bool wordsRead = false;
    size_t pagesBytes = 0;  // bytes of each record found in the bucket
    size_t wordsBytes = 0;
    // Bytes of the pages record after its table, which its writer never
    // leaves (store/group_trust.h).
    size_t pagesBytesLeft = 0;
};

// Reads the pages record into dictionary (ReadPages). *bytes: its size;
// *bytesLeft: how many of them follow the table read.
bool LoadGroupPages(CStoreBucket& bucket, const std::string& pagesKey, CDictionary& dictionary,
                    const GroupLoadOptions& options, size_t* bytes = nullptr,
                    size_t* bytesLeft = nullptr);
// Reads the words record of the group into dictionary (ReadWordsRecord). A pages
// key without a number (a bare "u") has no words record and reads as empty.
bool LoadGroupWords(CStoreBucket& bucket, const std::string& pagesKey, CDictionary& dictionary,
                    const PageMask& filter, const GroupLoadOptions& options,
                    size_t* bytes = nullptr);
// Both records, the pages record first; the words record is read only when
// the pages record was read whole.
GroupLoad LoadGroup(CStoreBucket& bucket, const std::string& pagesKey, CDictionary& dictionary,
                    const GroupLoadOptions& options);

// Writes the words record, then the pages record. True when both were
// stored. Failures are logged as "Unable to save dictionary <pagesKey> 2718"
// (words record; the pages record is then not written) or "... 2710" (pages
// record).
bool SaveGroup(CStoreBucket& bucket, const std::string& pagesKey, const CDictionary& dictionary);
