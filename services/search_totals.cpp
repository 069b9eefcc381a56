// Search timing kept across processes (see search_totals.h).
#include "services/search_totals.h"

#include <charconv>
#include <chrono>
#include <cinttypes>
#include <cmath>
#include <cstdio>
#include <mutex>
#include <optional>
#include <string_view>

#include "platform/atomic_file.h"
#include "platform/file.h"
#include "services/context_paths.h"
#include "services/statistics.h"

namespace {

constexpr const char* kFileName = "/search_times.txt";
// A longer file is not one of ours: it counts as no searches.
constexpr size_t kMaxFileBytes = 4096;
// An add to a file this long folds it into one line again.
constexpr size_t kFoldBytes = 512;

// The part of this process's counters already added to the file.
std::mutex g_savedMutex;
SearchTotals g_saved;
// When SaveSearchTotalsNowAndThen last saved (guarded by g_savedMutex).
std::optional<std::chrono::steady_clock::time_point> g_lastTimedSave;

std::string FilePath(const std::string& dataFolder) { return dataFolder + kFileName; }

std::string TotalsLine(const SearchTotals& totals) {
    char line[128];
    std::snprintf(line, sizeof line, "%" PRId64 " %" PRId64 " %.3f\n", totals.searches,
                  totals.pagesChecked, totals.searchMs);
    return line;
}

struct ParsedTotals {
    SearchTotals totals;
    bool clean = true;  // every line counted, the last one ended
};

// A number at at, followed by the character after (by the end when after is
// 0); at moves past both.
template <typename Number>
bool ReadNumber(const char*& at, const char* end, Number* value, char after) {
    const auto [next, error] = std::from_chars(at, end, *value);
    if (error != std::errc()) return false;
    if (after == '\0') {
        at = next;
        return next == end;
    }
    if (next == end || *next != after) return false;
    at = next + 1;
    return true;
}

// One line's three numbers, separated by single spaces. False when it is
// anything else.
bool ParseLine(std::string_view line, SearchTotals* one) {
    const char* at = line.data();
    const char* const end = at + line.size();
    return ReadNumber(at, end, &one->searches, ' ') &&
           ReadNumber(at, end, &one->pagesChecked, ' ') &&
           ReadNumber(at, end, &one->searchMs, '\0') && one->searches >= 0 &&
           one->pagesChecked >= 0 && std::isfinite(one->searchMs) && one->searchMs >= 0.0;
}

// The sum of the file's lines. A damaged line counts as no searches, and so
// does a last line without its newline (an add cut short). (No sscanf: a
// search on an empty store would spend a fifth of its instructions here.)
ParsedTotals ParseTotals(std::string_view text) {
    ParsedTotals parsed;
    for (size_t at = 0; at < text.size();) {
        const size_t newline = text.find('\n', at);
        if (newline == std::string_view::npos) {
            parsed.clean = false;
            break;
        }
        SearchTotals one;
        const bool read = ParseLine(text.substr(at, newline - at), &one);
        at = newline + 1;
        if (!read) {
            parsed.clean = false;
            continue;
        }
        parsed.totals.searches += one.searches;
        parsed.totals.pagesChecked += one.pagesChecked;
        parsed.totals.searchMs += one.searchMs;
    }
    return parsed;
}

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
    return ParseTotals(text).totals;
}

bool AddSearchTotals(const std::string& dataFolder, const SearchTotals& added) {
    const std::string path = FilePath(dataFolder);
    CFileLock lock(path + ".lock");
    if (!lock.Held()) return false;
    std::string text;
    const int read = ReadWholeFile(path, &text, kMaxFileBytes);
    const ParsedTotals kept = read == 0 ? ParseTotals(text) : ParsedTotals{};
    if (read == 0 && kept.clean && !text.empty() && text.size() < kFoldBytes) {
        // Another line at the end: no new file, no sync, no rename.
        const std::string line = TotalsLine(added);
        platform::CFile file;
        return file.Open(path, platform::OpenMode::kWriteExisting) == 0 &&
               file.WriteAt(static_cast<int64_t>(text.size()), line.data(), line.size()) == 0;
    }
    SearchTotals totals = kept.totals;
    totals.searches += added.searches;
    totals.pagesChecked += added.pagesChecked;
    totals.searchMs += added.searchMs;
    return ReplaceFileContents(path, path + ".new", TotalsLine(totals)) == 0;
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
