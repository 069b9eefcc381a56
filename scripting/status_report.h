// The three figures the status page shows: the HTML status report, the number
// of stored pages and the timing text. Which parts appear is chosen by the
// StatusReport setting, read as bits:
//   1   report: the error log section; page count: walk the store (without
//       it, repeat the last total); timing text: short form with it, rate
//       form without it
//   2   report: the statistics table and the storage line; timing text: the
//       long form when bit 1 is set too
//   16  report: three more columns (blank, dict only, index only)
// All text is 8-bit (the ANSI code page); the scripting object converts it.
//
// With the table (bit 2), dictionaries whose records cannot be read and
// bucket files that cannot be loaded are listed after it with the pages they
// hold; the report never changes the store.
//
// Run on the thread of the window that shows the status page. The walks take
// the store mutex bucket by bucket; their running totals belong to the call
// and reach g_storageBytes / g_storedPages only when the walk has ended. The
// timing text reads the counters without a lock.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "store/damaged_records.h"
#include "store/store_enumeration.h"

namespace status_bits {
constexpr int32_t kErrorLog = 1;
constexpr int32_t kTable = 2;
constexpr int32_t kCheckColumns = 16;
}  // namespace status_bits

// Empties status, then builds the report into it (the work of GetStatus).
// Returns status.
std::string& BuildStatusReport(std::string& status);

// Appends the storage line "<br>Total storage %dMb, per page %.2fkb<br>":
// whole megabytes (bytes / 1024 / 1024, truncated) and kilobytes per page.
// REQUIRES: storedPages is not 0.
void AppendStorageLine(std::string& html, int32_t storageBytes, int32_t storedPages);

// Appends "Compacted store files %lld times<br>" when the page store's
// bucket files were compacted (store/compaction_count.h); nothing for 0.
void AppendCompactionLine(std::string& html, int64_t compactions);

// The number of stored pages (the work of get_page_cache_count): walks the
// page store when StatusReport has bit 1, else repeats g_storedPages.
int32_t PageCount();

// The timing text (the work of get_average_search_time). Figures that have
// no measured time or no captured page behind them (a division by zero)
// print as 0, never as "inf" or "nan". The searches are those of every
// process on the data folder (services/search_totals.h).
std::string TimingText();

// The running totals of one report walk, handed to StatusRowCallback.
struct StatusWalk {
    std::string* html = nullptr;
    int64_t storageBytes = 0;
    int64_t storedPages = 0;
    // Dictionaries met whose records cannot be read (left as they are).
    std::vector<DamagedRecord> damaged;
};

// Appends the section "<h3>Damaged Records</h3>": one line per record
// (DamagedRecord::Describe), then the addresses of its pages, indented.
// Nothing without damaged records.
void AppendDamagedRecords(std::string& html, const std::vector<DamagedRecord>& damaged);

// EntryCallbacks of the two walks; both visit only pages records (keys that
// begin with "u"). A record that cannot be read is logged and skipped, never
// deleted: the report shows it among the damaged records.
// StatusRowCallback's context is a StatusWalk; PageCountCallback's an
// int64_t page count.
int32_t StatusRowCallback(void* context, EntryCursor& cursor, const char* key);
int32_t PageCountCallback(void* context, EntryCursor& cursor, const char* key);
