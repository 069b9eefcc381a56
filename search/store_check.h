// The store checker: reads every file of the two stores and says what is
// wrong, changing nothing. Bucket files (header, directory, every entry's
// range), the pages record u<N> and words record <N> of every dictionary (read
// whole by the dictionary's own readers), the page-name file of each
// dictionary (an address for every page the pages record holds) and the
// search-term record, and the settings file (as its writer writes it, and its
// settings 32-bit numbers).
//
// The whole check runs under the store mutex, so a writer in another process
// is never caught half-way. A missing bucket file is an empty bucket.
#pragma once

#include <cstdint>

class CBodyStore;

// Called once per problem found, with one line naming the file and what is
// wrong with it.
using StoreProblemReport = void (*)(void* context, const char* line);

struct StoreCheckCounts {
    int32_t problems = 0;      // lines reported
    int32_t unreadable = 0;    // of them, files that could not be read (no damage seen)
    int32_t bucketFiles = 0;   // bucket files read (missing ones not counted)
    int32_t dictionaries = 0;  // pages records read
    int32_t pages = 0;         // pages those records hold
};

// Checks the page store and the term store (either may be null). Never
// writes: a bucket file that does not exist or is empty is skipped before the
// bucket is opened, as opening would create or initialise it.
StoreCheckCounts CheckStores(CBodyStore* pageStore, CBodyStore* termStore,
                             StoreProblemReport report, void* context);
