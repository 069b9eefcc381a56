// The exports for host programs: the module's context and settings, waiting
// for indexing, the window layer for the calling thread, and the toolbar's
// search state. Only libpathmere.so contains this file.
#include "host/host_exports.h"

#include <algorithm>
#include <cstring>
#include <mutex>
#include <new>
#include <string>
#include <string_view>

#include "browser/indexing_worker.h"
#include "browser/toolbar_window.h"
#include "host/runtime_context.h"
#include "platform/text_codec.h"
#include "platform/window/window_layer.h"
#include "platform/word_fold.h"
#include "search/every_page_search.h"
#include "search/ranked_search.h"
#include "search/store_check.h"
#include "services/error_log.h"
#include "services/settings.h"
#include "store/body_store.h"
#include "store/bucket_compaction.h"
#include "store/damaged_records.h"
#include "store/page_record.h"
#include "store/process_stores.h"
#include "store/store_footprint.h"

namespace {

// The private class of host windows, registered on first need.
const char* HostWindowClass() {
    // Guards name. Order (docs/locking.md): an outer lock, taken with no
    // other lock held; the window layer's lock is taken under it, to look
    // up and register the class.
    static std::mutex lock;
    // Empty until a class is registered; its c_str is what callers get, valid until a later
    // re-registration replaces it.
    static std::string name;
    std::lock_guard<std::mutex> guard(lock);
    WNDCLASS existing{};
    // Reuses the cached name only while that class is still registered; otherwise a fresh unique
    // name is made and registered.
    if (!name.empty() && GetClassInfo(nullptr, name.c_str(), &existing)) return name.c_str();
    std::string made = MakeUniqueClassName("Pathmere.Host");
    WNDCLASS info{};
    info.lpfnWndProc = DefWindowProc;
    info.lpszClassName = made.c_str();
    // On failure name is left as it was, so the next call tries again.
    if (RegisterClass(&info) == 0) return nullptr;
    name = std::move(made);
    return name.c_str();
}

// Sends each record's description line and, when withPages is set, its page addresses indented by
// four blanks; an empty page name is shown as "(no name)". A null sink sends nothing.
void SendRecords(const std::vector<DamagedRecord>& records, bool withPages, PathmereLineSink sink,
                 void* context) {
    if (sink == nullptr) return;
    for (const DamagedRecord& record : records) {
        sink(context, record.Describe().c_str());
        if (!withPages) continue;
        for (const std::string& page : record.pages)
            sink(context, ("    " + (page.empty() ? std::string("(no name)") : page)).c_str());
    }
}

// Copies at most capacity − 1 bytes of text and a zero into buffer; returns
// the whole length of text.
size_t CopyToBuffer(const std::string& text, char* buffer, size_t capacity) {
    // A null buffer or zero capacity copies nothing but still returns the length. For example,
    // "abcdef" with capacity 4 stores "abc" and a zero and returns 6, so the caller can retry with
    // a buffer of 7.
    if (buffer != nullptr && capacity > 0) {
        const size_t count = std::min(text.size(), capacity - 1);
        std::memcpy(buffer, text.data(), count);
        buffer[count] = '\0';
    }
    return text.size();
}

// The settings file as a record repair can mend: "settings file <path>"
// when it is damaged, else "".
std::string DamagedSettingsIdentity(std::string* fault) {
    // Filled by SettingsFileFault; an empty fault means the settings file is not damaged.
    std::string path;
    *fault = SettingsFileFault(&path);
    return fault->empty() ? std::string() : "settings file " + path;
}

}  // namespace

extern "C" {

int32_t PathmereListDamagedRecords(PathmereLineSink sink, void* context) {
    // Without a page store nothing is listed, not even the settings file.
    if (g_pageStore == nullptr) return 0;
    const std::vector<DamagedRecord> records = FindDamagedRecords(*g_pageStore);
    SendRecords(records, true, sink, context);
    std::string fault;
    const std::string settings = DamagedSettingsIdentity(&fault);
    // The settings file is listed in the same "identity: fault (n pages)" form as the store's
    // records, so its identity can be passed back to PathmereDropDamagedRecords.
    if (!settings.empty() && sink) sink(context, (settings + ": " + fault + " (0 pages)").c_str());
    return static_cast<int32_t>(records.size() + (settings.empty() ? 0 : 1));
}

int32_t PathmereDropDamagedRecords(const char* identities, PathmereLineSink sink, void* context) {
    if (g_pageStore == nullptr || identities == nullptr) return 0;
    std::vector<std::string> named;
    std::string line;
    // Splits on line breaks and skips empty lines: "a\n\nb" names "a" and "b". Any other
    // character, including a carriage return, stays part of the identity.
    for (const char* p = identities;; ++p) {
        if (*p == '\n' || *p == '\0') {
            if (!line.empty()) named.push_back(line);
            line.clear();
            if (*p == '\0') break;
        } else {
            line.push_back(*p);
        }
    }
    const std::vector<DamagedRecord> dropped = DropDamagedRecords(*g_pageStore, named);
    SendRecords(dropped, false, sink, context);
    std::string fault;
    const std::string settings = DamagedSettingsIdentity(&fault);
    // The settings file is rewritten only when it is still damaged now and its identity was named.
    const bool mend =
        !settings.empty() && std::find(named.begin(), named.end(), settings) != named.end();
    // A failed rewrite is neither reported nor counted.
    if (mend && MendSettingsFile()) {
        if (sink) sink(context, (settings + ": written anew from what could be read").c_str());
        return static_cast<int32_t>(dropped.size() + 1);
    }
    return static_cast<int32_t>(dropped.size());
}

const char* PathmereDataFolder() { return g_dataFolder; }

void PathmereSetStatusReport(int32_t bits) { g_settings.StatusReport = bits; }

size_t PathmereCopyErrorLog(char* buffer, size_t capacity) {
    return CopyToBuffer(g_errorLog.Text(), buffer, capacity);
}

size_t PathmereSearchBoxText(const char* utf8, size_t length, char* buffer, size_t capacity) {
    // A null pointer counts as empty text, whatever length says.
    const std::string_view typed(utf8 != nullptr ? utf8 : "", utf8 != nullptr ? length : 0);
    // The UTF-8 input goes through UTF-16 to the search box's 8-bit text before it is copied out.
    return CopyToBuffer(SearchBoxText(Utf8ToUtf16(typed)), buffer, capacity);
}

void PathmereGatherIndexing(int32_t pages) { GatherIndexing(pages); }

// The count is returned after the wait, so it includes every page handed over before the call.
int32_t PathmereWaitForIndexing() {
    WaitForIndexWorkers();
    return PageRecordsNotSaved();
}

int32_t PathmereCompactStore() {
    if (!g_pageStore) return -1;
    // Indexing finishes first, so no worker writes to the bucket files while they are compacted.
    WaitForIndexWorkers();
    return CompactStoreAtRest(*g_pageStore);
}

int32_t PathmereCheckStore(PathmereProblemReport report, void* context, int32_t* files,
                           int32_t* pages, int32_t* unreadable) {
    // The check runs when either store exists, and the possibly null other store is passed on.
    if (!g_pageStore && !g_termStore) return -1;
    StoreCheckCounts counts;
    try {
        counts = CheckStores(g_pageStore, g_termStore, report, context);
    } catch (const std::bad_alloc&) {
        LogError("The store could not be checked: out of memory");
        return -1;
    }
    // The outputs are written only when the check completes; the out-of-memory path leaves them
    // untouched.
    if (files) *files = counts.bucketFiles;
    if (pages) *pages = counts.pages;
    if (unreadable) *unreadable = counts.unreadable;
    return counts.problems;
}

int32_t PathmereFindEveryPage(const char* searchText, PathmereLineSink found, void* context) {
    if (!g_pageStore || !searchText || !found) return -1;
    // Adapts the callback to the C sink; each address string lives only for its call.
    return FindEveryPage(searchText,
                         [&](const std::string& address) { found(context, address.c_str()); });
}

int32_t PathmereFindRanked(const char* searchText, const PathmereRankedQuery* query,
                           PathmereRankedSink found, void* context) {
    if (!g_pageStore || !searchText || !query || !found) return -1;
    RankRequest request;
    request.searchText = searchText;
    // A negative offset or limit is treated as 0: an offset of -5 starts at the best page.
    request.offset = query->offset > 0 ? static_cast<size_t>(query->offset) : 0;
    request.limit = query->limit > 0 ? static_cast<size_t>(query->limit) : 0;
    // A null site becomes "", meaning any host.
    request.site = query->site ? query->site : "";
    request.since = query->since;
    request.until = query->until;
    request.remember = query->remember != 0;
    const RankedList list = RankPages(request);
    for (const RankedPage& page : list.pages) {
        // The pointers point into list, so the sink must copy anything it keeps.
        const PathmereRankedPage shown{page.address.c_str(), page.title.c_str(), page.captured,
                                       page.score};
        found(context, &shown);
    }
    // Returns all matching pages, not the number delivered: with 40 matches and a limit of 10,
    // found is called 10 times and 40 is returned.
    return list.matched;
}

int32_t PathmereStoreFootprint(int64_t* bytes, int64_t* oldestCapture, int64_t* newestCapture) {
    if (!g_pageStore || !bytes || !oldestCapture || !newestCapture) return -1;
    // Measures the files under the page store's folder.
    const StoreFootprint footprint = MeasureStoreFootprint(g_pageStore->Folder());
    *bytes = footprint.bytes;
    *oldestCapture = footprint.oldestCapture;
    *newestCapture = footprint.newestCapture;
    return 0;
}

HWND PathmereCreateHostWindow(int width, int height) {
    const char* className = HostWindowClass();
    if (className == nullptr) return nullptr;
    // No parent or position is given, so the window is top-level at 0,0, and WS_VISIBLE shows it
    // at once.
    return CreateWindowEx(0, className, "", WS_VISIBLE, 0, 0, width, height, nullptr, nullptr,
                          nullptr, nullptr);
}

BOOL PathmereDestroyWindow(HWND window) { return DestroyWindow(window); }

BOOL PathmereMoveWindow(HWND window, int x, int y, int width, int height) {
    // The final 1 asks for the moved window to be repainted.
    return MoveWindow(window, x, y, width, height, 1);
}

HWND PathmereFindWindowEx(HWND parent, HWND childAfter, const char* className,
                          const char* windowName) {
    return FindWindowEx(parent, childAfter, className, windowName);
}

LRESULT PathmereSendMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    return SendMessage(window, message, wParam, lParam);
}

BOOL PathmerePostMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    // A null window would post to the calling thread itself; hosts address windows.
    if (window == nullptr) return 0;
    return PostMessage(window, message, wParam, lParam);
}

int PathmerePumpMessages() { return PumpWaitingMessages(); }

int64_t PathmereMillisecondsUntilNextTimer() { return MillisecondsUntilNextTimer(); }

BOOL PathmereSetWindowText(HWND window, const char* text) {
    // A null text empties the window's text.
    return SetWindowText(window, text != nullptr ? text : "");
}

int PathmereGetWindowText(HWND window, char* buffer, int size) {
    // A null buffer or non-positive size returns 0 without reading the window.
    if (buffer == nullptr || size <= 0) return 0;
    return GetWindowText(window, buffer, size);
}

int PathmereGetWindowTextLength(HWND window) { return GetWindowTextLength(window); }

HWND PathmereSetFocus(HWND window) { return SetFocus(window); }

HWND PathmereGetFocus() { return GetFocus(); }

BOOL PathmereClickToolbarButton(HWND toolbar, int commandId) {
    return ClickToolbarButton(toolbar, commandId);
}

int PathmereGetSearchState(HWND toolbar, PathmereSearchState* state) {
    // FromWindow gives null for any window that is not a toolbar window, which makes the result 0.
    CToolbarWindow* owner = CToolbarWindow::FromWindow(toolbar);
    if (owner == nullptr || state == nullptr) return 0;
    const CSearchState& search = owner->State();
    state->bucketNumber = search.position.bucketNumber;
    state->ordinal = search.position.ordinal;
    state->maskNumber = search.position.maskNumber;
    state->phase = search.position.phase;
    // These pointers point into the toolbar's own strings rather than copies, so they stay valid
    // only until its state changes.
    state->searchText = search.searchText.c_str();
    state->foundAddress = search.foundAddress.c_str();
    state->currentAddress = search.currentAddress.c_str();
    return 1;
}

int PathmereSetSearchState(HWND toolbar, const PathmereSearchState* state) {
    CToolbarWindow* owner = CToolbarWindow::FromWindow(toolbar);
    if (owner == nullptr || state == nullptr) return 0;
    CSearchState& search = owner->State();
    search.position.bucketNumber = state->bucketNumber;
    search.position.ordinal = state->ordinal;
    search.position.maskNumber = state->maskNumber;
    search.position.phase = state->phase;
    // The texts are copied into the toolbar's strings, so the caller's buffers need not outlive
    // the call.
    search.searchText = state->searchText != nullptr ? state->searchText : "";
    search.foundAddress = state->foundAddress != nullptr ? state->foundAddress : "";
    search.currentAddress = state->currentAddress != nullptr ? state->currentAddress : "";
    return 1;
}

}  // extern "C"
