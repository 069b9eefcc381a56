// Search timing kept across processes: the searches, the pages they checked
// and the milliseconds they took, added up over every process that searched
// one data folder. The statistics counters (services/statistics.h) hold one
// process's figures; SaveSearchTotals adds what this process measured since
// its last save to the file "search_times.txt" in the data folder, under a
// lock file beside it, so a store searched only from the command line still
// reports its average. The file is lines of three numbers, which add up: an
// add writes one more line at the end (no new file, sync or rename, so a
// command-line search pays little for it), and once the file passes
// 512 bytes, or holds a damaged line, the next add replaces it with one line
// of the sum (a new file, synced and renamed over it). The lines added since
// are not synced: a power loss may lose the searches of its last moments,
// never the totals before them. A missing file, a damaged line and a last
// line without its newline count as no searches.
#pragma once

#include <cstdint>
#include <string>

struct SearchTotals {
    int64_t searches = 0;
    int64_t pagesChecked = 0;
    double searchMs = 0.0;
};

// The totals kept in dataFolder's file; zeros when there is none or it
// cannot be read.
SearchTotals ReadSearchTotals(const std::string& dataFolder);

// Adds added to dataFolder's file under its lock. False when it could not be
// written (the file is then left as it was).
bool AddSearchTotals(const std::string& dataFolder, const SearchTotals& added);

// This process's counters since its last save (or since load).
SearchTotals UnsavedSearchTotals();

// Adds UnsavedSearchTotals() to the data folder's file (g_dataFolder) and
// counts them saved. Nothing to do without a data folder or new searches.
void SaveSearchTotals();

// SaveSearchTotals when this process has not saved for
// kSearchTotalsInterval (or never): a search press calls it, so a long-lived
// process (the browser host) writes the file, with its sync and rename, at
// most once per interval rather than at every press; the module's unload
// saves the rest, and this process's own status page counts what is unsaved.
inline constexpr int kSearchTotalsIntervalSeconds = 10;
void SaveSearchTotalsNowAndThen();

// Counts this process's counters as unsaved from zero: for a caller that sets
// the statistics counters back (a test).
void RestartSearchTotals();

// What the status page shows: the file's totals and this process's unsaved
// ones together.
SearchTotals AllSearchTotals();
