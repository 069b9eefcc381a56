// The status report, the page count and the timing text (see status_report.h).
#include "scripting/status_report.h"

#include <algorithm>
#include <cmath>

#include "dictionary/dictionary.h"
#include "platform/append_format.h"
#include "platform/le_coding.h"
#include "scripting/dictionary_cells.h"
#include "services/error_log.h"
#include "services/search_totals.h"
#include "services/settings.h"
#include "services/statistics.h"
#include "store/body_store.h"
#include "store/compaction_count.h"
#include "store/group_keys.h"
#include "store/group_records.h"
#include "store/group_trust.h"
#include "store/process_stores.h"
#include "store/store_bucket.h"

namespace {

bool HasBit(int32_t bit) { return (g_settings.StatusReport & bit) != 0; }

// A walk's total as the signed 32-bit figure it is kept in; a total past the
// range stays at the largest figure instead of wrapping to a negative one.
int32_t Saturated(int64_t total) {
    return static_cast<int32_t>(std::clamp<int64_t>(total, INT32_MIN, INT32_MAX));
}

// A figure of the timing text; a division by zero gives 0 (see TimingText).
double Shown(double value) { return std::isfinite(value) ? value : 0.0; }

// The walk of both callers: every entry of the page store, bucket 0 from
// ordinal 1 on, the other buckets, bucket 0's ordinal 0 last.
void WalkPageStore(EntryCallback callback, void* context) {
    if (g_pageStore == nullptr) return;
    g_pageStore->ForEach(callback, context, StorePosition{0, 0, 0, 2}, false);
}

// What both callers read: the visited pages record first (its key is added
// to the bucket's list in memory when missing, as a plain read does), then
// the sibling words record when asked.
GroupLoadOptions StatusLoadOptions() {
    GroupLoadOptions options;
    options.addMissingKeys = true;
    return options;
}

// Bucket files of the page store that could not be loaded at all, or whose
// directory hides keys.
void AppendDamagedBucketFiles(std::vector<DamagedRecord>* damaged) {
    if (g_pageStore == nullptr) return;
    for (uint32_t number = 0; number < g_pageStore->BucketCount(); ++number) {
        CStoreBucket bucket(*g_pageStore, number);
        if (auto file = CheckBucketFile(bucket)) {
            damaged->push_back(std::move(*file));
        } else if (auto directory = CheckBucketDirectory(bucket)) {
            damaged->push_back(std::move(*directory));
        }
    }
}

void AppendEscaped(std::string& html, const std::string& text) {
    for (char c : text) {
        switch (c) {
            case '&':
                html += "&amp;";
                break;
            case '<':
                html += "&lt;";
                break;
            case '>':
                html += "&gt;";
                break;
            default:
                html.push_back(c);
        }
    }
}

}  // namespace

namespace {

// Whether a dictionary read whole is as its writer leaves it and holds its
// pages as its names and words prove them (store/group_trust.h).
bool StatusTrusts(const CDictionary& dictionary, const GroupLoad& load, const EntryCursor& cursor,
                  const char* key, bool* unreadable) {
    const GroupTrust trust =
        TrustGroup(dictionary, true, cursor.PageNameFileOfPagesRecord(key), unreadable);
    return trust.Sound() && PagesRecordFault(dictionary, load.pagesBytesLeft).empty() &&
           (trust.wordless.empty() || WordsRecordFault(dictionary, 0).empty());
}

}  // namespace

int32_t StatusRowCallback(void* context, EntryCursor& cursor, const char* key) {
    auto& walk = *static_cast<StatusWalk*>(context);
    if (!IsPagesKey(key)) return kEnumContinue;

    CDictionary dictionary;
    // An unreadable words record still gives a row, with the cells of the
    // empty dictionary that the failed read leaves.
    const GroupLoad load = LoadGroup(*cursor.bucket, key, dictionary, StatusLoadOptions());
    walk.storageBytes += load.pagesBytes + load.wordsBytes;
    if (!load.pagesRead) {
        LogError("failed to load dictionary file %d", 314);
        if (auto damaged = CheckGroup(*cursor.bucket, key)) walk.damaged.push_back(*damaged);
        return kEnumContinue;
    }
    walk.storedPages += dictionary.masks.m_size;
    if (!load.wordsRead) {
        LogError("Damaged dictionary record %s in %s", WordsKeyOf(key).c_str(),
                 cursor.bucket->Path().c_str());
        if (auto damaged = CheckGroup(*cursor.bucket, key)) walk.damaged.push_back(*damaged);
    } else if (bool unreadable = false;
               !StatusTrusts(dictionary, load, cursor, key, &unreadable) && !unreadable) {
        // Read whole, but its pages are not what its names and words prove.
        if (auto damaged = CheckGroup(*cursor.bucket, key)) walk.damaged.push_back(*damaged);
    }

    AppendFormat(*walk.html, "<tr><td>%d</td>", dictionary.masks.m_size);
    AppendDictionaryCells(dictionary, cursor, *walk.html);
    *walk.html += "</tr>";
    return kEnumContinue;
}

int32_t PageCountCallback(void* context, EntryCursor& cursor, const char* key) {
    auto& count = *static_cast<int64_t*>(context);
    if (!IsPagesKey(key)) return kEnumContinue;
    CDictionary dictionary;
    if (!LoadGroupPages(*cursor.bucket, key, dictionary, StatusLoadOptions())) {
        LogError("failed to load dictionary file %d", 353);
        return kEnumContinue;
    }
    count += dictionary.masks.m_size;
    return kEnumContinue;
}

void AppendDamagedRecords(std::string& html, const std::vector<DamagedRecord>& damaged) {
    if (damaged.empty()) return;
    html += "<h3>Damaged Records</h3>";
    for (const DamagedRecord& record : damaged) {
        AppendEscaped(html, record.Describe());
        html += "<br>";
        for (const std::string& page : record.pages) {
            html += "&nbsp;&nbsp;&nbsp;&nbsp;";
            AppendEscaped(html, page.empty() ? "(no name)" : page);
            html += "<br>";
        }
    }
}

void AppendStorageLine(std::string& html, int32_t storageBytes, int32_t storedPages) {
    const int32_t megabytes = storageBytes / 1024 / 1024;
    const double kbPerPage =
        static_cast<double>(storageBytes) / static_cast<double>(storedPages) * 0.0009765625;
    AppendFormat(html, "<br>Total storage %dMb, per page %.2fkb<br>", megabytes, Shown(kbPerPage));
}

void AppendCompactionLine(std::string& html, int64_t compactions) {
    if (compactions <= 0) return;
    AppendFormat(html, "Compacted store files %lld times<br>", static_cast<long long>(compactions));
}

std::string& BuildStatusReport(std::string& status) {
    status.clear();
    StatusWalk walk;
    walk.html = &status;
    if (HasBit(status_bits::kTable)) {
        status +=
            "<table><tr><th>Pages</th><th>Words</th><th>Average Frequency</th><th>Letters</th>"
            "<th>Arrays</th><th>Dead letters</th><th>Dead arrays</th>";
        if (HasBit(status_bits::kCheckColumns))
            status += "<th>blank</th><th>dict only</th><th>index only</th>";
        status += "</tr>";
        WalkPageStore(&StatusRowCallback, &walk);
        status += "</table>";
        AppendDamagedBucketFiles(&walk.damaged);
    }
    g_storageBytes = Saturated(walk.storageBytes);
    g_storedPages = Saturated(walk.storedPages);

    if (g_storedPages != 0 && HasBit(status_bits::kTable)) {
        AppendStorageLine(status, g_storageBytes, g_storedPages);
    }
    if (HasBit(status_bits::kTable) && g_pageStore != nullptr)
        AppendCompactionLine(status, ReadCompactionCount(g_pageStore->Folder()));
    AppendDamagedRecords(status, walk.damaged);
    if (HasBit(status_bits::kErrorLog)) {
        const std::string log = g_errorLog.Text();
        if (!log.empty()) {
            status += "<h3>Errors Logged</h3>";
            status += log;
        }
    }
    return status;
}

int32_t PageCount() {
    if (!HasBit(status_bits::kErrorLog)) return g_storedPages;
    int64_t count = 0;
    WalkPageStore(&PageCountCallback, &count);
    g_storedPages = Saturated(count);
    return g_storedPages;
}

std::string TimingText() {
    // Searches of every process on this data folder, not only this one.
    const SearchTotals totals = AllSearchTotals();
    const double searches = static_cast<double>(totals.searches);
    const double pagesChecked = static_cast<double>(totals.pagesChecked);
    const double searchMs = totals.searchMs;
    const int32_t captures = g_captureCount;
    if (totals.searches == 0 || totals.pagesChecked == 0) return "No Searches carried out";

    const double secondsPerSearch = Shown(searchMs / searches * 0.001);
    const double pagesPerSecond = Shown(pagesChecked / (searchMs * 0.001));
    std::string text;
    if (!HasBit(status_bits::kErrorLog)) {
        AppendFormat(text, "%.2f seconds, %.0f pages checked/second", secondsPerSearch,
                     pagesPerSecond);
    } else if (HasBit(status_bits::kTable)) {
        AppendFormat(text,
                     "%.2f seconds, %.0f pages checked/second<br> %.4f process time per page<br>"
                     "%.4f find dictionary time per page<br>%.4f load dictionary time per page<br>"
                     "%.4f save dictionary time per page",
                     secondsPerSearch, pagesPerSecond, Shown(g_captureTimeMs / captures * 0.001),
                     Shown(g_findTimeMs / captures * 0.001), Shown(g_loadTimeMs / captures * 0.001),
                     Shown(g_saveTimeMs / captures * 0.001));
    } else {
        AppendFormat(text, "%.2f seconds<br>", secondsPerSearch);
    }
    return text;
}
