// Search timing kept across processes (see search_totals.h).
#include "services/search_totals.h"

#include <chrono>
#include <cinttypes>
#include <cstdio>
#include <mutex>
#include <optional>

#include "platform/atomic_file.h"
#include "services/context_paths.h"
#include "services/statistics.h"

namespace {

constexpr const char* kFileName = "/search_times.txt";
constexpr size_t kMaxFileBytes = 256;

// The part of this process's counters already added to the file.
std::mutex g_savedMutex;
SearchTotals g_saved;
// When SaveSearchTotalsNowAndThen last saved (guarded by g_savedMutex).
std::optional<std::chrono::steady_clock::time_point> g_lastTimedSave;

std::string FilePath(const std::string& dataFolder) { return dataFolder + kFileName; }

SearchTotals CurrentCounters() {
    SearchTotals current;
    current.searches = g_searchCount;
    current.pagesChecked = g_pagesChecked;
    current.searchMs = g_searchTimeMs;
    return current;
}

// REQUIRES: g_savedMutex is held.
SearchTotals Unsaved() {
    const SearchTotals current = CurrentCounters();
    // Counters set back (by a test) start the count again.
    if (current.searches < g_saved.searches || current.pagesChecked < g_saved.pagesChecked ||
        current.searchMs < g_saved.searchMs)
        g_saved = {};
    SearchTotals unsaved;
    unsaved.searches = current.searches - g_saved.searches;
    unsaved.pagesChecked = current.pagesChecked - g_saved.pagesChecked;
    unsaved.searchMs = current.searchMs - g_saved.searchMs;
    return unsaved;
}

}  // namespace

SearchTotals ReadSearchTotals(const std::string& dataFolder) {
    std::string text;
    if (ReadWholeFile(FilePath(dataFolder), &text, kMaxFileBytes) != 0) return {};
    SearchTotals totals;
    if (std::sscanf(text.c_str(), "%" SCNd64 " %" SCNd64 " %lf", &totals.searches,
                    &totals.pagesChecked, &totals.searchMs) != 3 ||
        totals.searches < 0 || totals.pagesChecked < 0 || !(totals.searchMs >= 0.0))
        return {};
    return totals;
}

bool AddSearchTotals(const std::string& dataFolder, const SearchTotals& added) {
    const std::string path = FilePath(dataFolder);
    CFileLock lock(path + ".lock");
    if (!lock.Held()) return false;
    SearchTotals totals = ReadSearchTotals(dataFolder);
    totals.searches += added.searches;
    totals.pagesChecked += added.pagesChecked;
    totals.searchMs += added.searchMs;
    char line[128];
    std::snprintf(line, sizeof line, "%" PRId64 " %" PRId64 " %.3f\n", totals.searches,
                  totals.pagesChecked, totals.searchMs);
    return ReplaceFileContents(path, path + ".new", line) == 0;
}

SearchTotals UnsavedSearchTotals() {
    std::lock_guard<std::mutex> hold(g_savedMutex);
    return Unsaved();
}

void SaveSearchTotals() {
    if (g_dataFolder[0] == '\0') return;
    // Held through the write, so that two threads never add the same searches.
    std::lock_guard<std::mutex> hold(g_savedMutex);
    const SearchTotals unsaved = Unsaved();
    if (unsaved.searches == 0 || !AddSearchTotals(g_dataFolder, unsaved)) return;
    g_saved.searches += unsaved.searches;
    g_saved.pagesChecked += unsaved.pagesChecked;
    g_saved.searchMs += unsaved.searchMs;
}

void SaveSearchTotalsNowAndThen() {
    const auto now = std::chrono::steady_clock::now();
    {
        std::lock_guard<std::mutex> hold(g_savedMutex);
        if (g_lastTimedSave &&
            now - *g_lastTimedSave < std::chrono::seconds(kSearchTotalsIntervalSeconds))
            return;
        g_lastTimedSave = now;
    }
    SaveSearchTotals();
}

void RestartSearchTotals() {
    std::lock_guard<std::mutex> hold(g_savedMutex);
    g_saved = {};
    g_lastTimedSave.reset();
}

SearchTotals AllSearchTotals() {
    SearchTotals all = g_dataFolder[0] == '\0' ? SearchTotals{} : ReadSearchTotals(g_dataFolder);
    const SearchTotals unsaved = UnsavedSearchTotals();
    all.searches += unsaved.searches;
    all.pagesChecked += unsaved.pagesChecked;
    all.searchMs += unsaved.searchMs;
    return all;
}
