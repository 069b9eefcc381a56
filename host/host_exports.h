// The C entry points of libpathmere.so, for the programs that load it with
// dlopen (pathmere, pathmere-host) and look them up by name: the four entry
// points of an in-process server, and the functions a host needs to play the
// browser and the band site, since the module's window layer, registry and
// context live inside the module and cannot be reached otherwise.
//
// Threads: the window functions act on the calling thread's windows and
// queue, as the window layer's do (platform/window/); call them on the
// thread that created the windows, the one that sites the Trove. The others
// may be called from any thread. Descriptions: docs/registration.md.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/com/com_base.h"
#include "platform/window/window_types.h"

#define PATHMERE_EXPORT __attribute__((visibility("default")))

// The search state of one toolbar window, as PathmereGetSearchState gives it
// and PathmereSetSearchState takes it. Texts are 8-bit (the module's code
// page), zero-terminated; what Get gives stays valid until the toolbar's
// state changes.
struct PathmereSearchState {
    uint32_t bucketNumber;
    int32_t ordinal;
    int32_t maskNumber;
    int32_t phase;
    const char* searchText;
    const char* foundAddress;
    const char* currentAddress;
};

extern "C" {

// --- the in-process server ---------------------------------------------------

// S_OK when no object, held class object or server lock keeps the module in
// use and no indexing worker runs; else S_FALSE.
PATHMERE_EXPORT HRESULT DllCanUnloadNow();
// The class object of Trove or Kiv asked for riid. CLASS_E_CLASSNOTAVAILABLE
// for any other class, and for every class when the module refused the host.
PATHMERE_EXPORT HRESULT DllGetClassObject(REFCLSID clsid, REFIID riid, void** object);
// Writes the registration entries and the native-messaging host manifests.
PATHMERE_EXPORT HRESULT DllRegisterServer();
// Removes them.
PATHMERE_EXPORT HRESULT DllUnregisterServer();

// 1 when the module's load handler accepted this process (and built the
// context), else 0.
PATHMERE_EXPORT int PathmereModuleAccepted();

// --- the module's context ------------------------------------------------------

// g_dataFolder ("" when the module refused the host).
PATHMERE_EXPORT const char* PathmereDataFolder();
// Sets g_settings.StatusReport for this process (not saved).
PATHMERE_EXPORT void PathmereSetStatusReport(int32_t bits);
// Copies the error log into buffer (at most capacity − 1 bytes and a zero);
// returns the log's whole length.
PATHMERE_EXPORT size_t PathmereCopyErrorLog(char* buffer, size_t capacity);
// The 8-bit text the search box holds for length bytes of UTF-8 typed text
// (platform/word_fold.h: the code page where it holds a character,
// transliterated where it cannot). Copies at most capacity − 1 bytes and a
// zero into buffer; returns the text's whole length, so that a caller can
// size its buffer for the result.
PATHMERE_EXPORT size_t PathmereSearchBoxText(const char* utf8, size_t length, char* buffer,
                                             size_t capacity);
// Returns when no indexing worker runs any more, with the number of pages
// (captured or forgotten) whose records the module could not save since it
// was loaded: a program compares the number before and after its work.
PATHMERE_EXPORT int32_t PathmereWaitForIndexing();

// How many captured pages wait before an indexing worker starts on them as
// one durable batch (1 to 16; 1, at once, when never called). A program that
// hands over many pages and waits for them now and then (an import) gives
// several, so that each batch's files reach the disk in one round of syncs;
// PathmereWaitForIndexing sends what waits at once, and a program that
// gathers must call it before it ends (fewer pages wait for it meanwhile).
PATHMERE_EXPORT void PathmereGatherIndexing(int32_t pages);

// Waits for indexing, then compacts the page store's bucket files whose free
// ranges exceed an eighth of the file (store/bucket_compaction.h): the end
// of a run of writes, such as an import. The number of files compacted, or
// -1 when the module has no context.
PATHMERE_EXPORT int32_t PathmereCompactStore();

// Checks every file of the page store and the term store without changing
// any (bucket headers and directories, the pages and words records, the page
// names, the search-term record), under the store mutex. Calls report (when
// not null) once per problem with one line naming the file and what is wrong;
// returns the number of problems, or −1 when the module has no context.
// Files and pages read go to *files and *pages when those are not null, and
// to *unreadable how many of the problems are files that could not be read
// (no damage seen in them: the store could not be checked whole).
typedef void (*PathmereProblemReport)(void* context, const char* line);
PATHMERE_EXPORT int32_t PathmereCheckStore(PathmereProblemReport report, void* context,
                                           int32_t* files, int32_t* pages, int32_t* unreadable);

// Receives one line of text (without its line break).
typedef void (*PathmereLineSink)(void* context, const char* line);

// Every stored page that holds all the words of searchText (8-bit, as the
// search box holds it: PathmereSearchBoxText), one address per call of
// found, in the order that pressing "Next Page with these words" from a new
// search in a window showing no page finds them, up to the first page that
// would come again: one walk round the store under the store mutex. The text
// is remembered among the search terms. Returns how many pages were found,
// or −1 when the module has no context.
PATHMERE_EXPORT int32_t PathmereFindEveryPage(const char* searchText, PathmereLineSink found,
                                              void* context);

// One page of the ranked list: its 8-bit address, its UTF-8 title ("" when
// none was kept), when it was captured (seconds since 1970 UTC) and its score.
struct PathmereRankedPage {
    const char* address;
    const char* title;
    int64_t captured;
    double score;
};
// Receives one page of the ranked list; the texts live for the call only.
typedef void (*PathmereRankedSink)(void* context, const PathmereRankedPage* page);

// The filters and the stretch of a ranked list: the best limit pages after
// the best offset pages; site: only pages of that host and its subdomains
// (null or "" for any); since: only pages captured at or after that time;
// until: only pages captured before that time (0 for any); remember: 1 to
// remember the text among the search terms.
struct PathmereRankedQuery {
    int32_t offset;
    int32_t limit;
    const char* site;
    int64_t since;
    int64_t until;
    int32_t remember;
};

// The ranked list of searchText (8-bit, as the search box holds it): the
// pages that hold all its words, the best first, one call of found each for
// the stretch query asks for (docs/ranking.md). One walk over the store
// under the store mutex. Returns how many pages hold the words and pass the
// filters, or −1 when the module has no context.
PATHMERE_EXPORT int32_t PathmereFindRanked(const char* searchText, const PathmereRankedQuery* query,
                                           PathmereRankedSink found, void* context);

// What the data folder holds: the bytes of its files, and the capture times
// (seconds since 1970 UTC, 0 when unknown) of the oldest and newest page
// kept. Returns 0, or −1 when the module has no context.
PATHMERE_EXPORT int32_t PathmereStoreFootprint(int64_t* bytes, int64_t* oldestCapture,
                                               int64_t* newestCapture);

// --- damaged records of the page store ------------------------------------------

// Lists the page store's damaged records (dictionaries whose pages or words
// record cannot be read, bucket files that cannot be loaded): per record one
// line "<identity>: <what is wrong> (<n> pages)", then the addresses of its
// pages, each line starting with four blanks. Returns the number of records;
// nothing is changed.
PATHMERE_EXPORT int32_t PathmereListDamagedRecords(PathmereLineSink sink, void* context);
// Drops the damaged records named in identities (one identity a line, the
// text before ": " of a listed record) that are still damaged, and nothing
// else; gives one line per record dropped, as listed. Returns how many.
PATHMERE_EXPORT int32_t PathmereDropDamagedRecords(const char* identities, PathmereLineSink sink,
                                                   void* context);

// --- windows, for the calling thread ------------------------------------------

// A visible top-level window of a private class with default processing: the
// host window a band site gives the band. Null on failure.
PATHMERE_EXPORT HWND PathmereCreateHostWindow(int width, int height);
PATHMERE_EXPORT BOOL PathmereDestroyWindow(HWND window);
PATHMERE_EXPORT BOOL PathmereMoveWindow(HWND window, int x, int y, int width, int height);
PATHMERE_EXPORT HWND PathmereFindWindowEx(HWND parent, HWND childAfter, const char* className,
                                          const char* windowName);
PATHMERE_EXPORT LRESULT PathmereSendMessage(HWND window, UINT message, WPARAM wParam,
                                            LPARAM lParam);
PATHMERE_EXPORT BOOL PathmerePostMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
// Dispatches every queued message and due timer; returns how many.
PATHMERE_EXPORT int PathmerePumpMessages();
// Milliseconds until the next timer is due (0: now), −1 without timers.
PATHMERE_EXPORT int64_t PathmereMillisecondsUntilNextTimer();
PATHMERE_EXPORT BOOL PathmereSetWindowText(HWND window, const char* text);
PATHMERE_EXPORT int PathmereGetWindowText(HWND window, char* buffer, int size);
PATHMERE_EXPORT int PathmereGetWindowTextLength(HWND window);
PATHMERE_EXPORT HWND PathmereSetFocus(HWND window);
PATHMERE_EXPORT HWND PathmereGetFocus();
// Presses and releases a toolbar button, as a click does.
PATHMERE_EXPORT BOOL PathmereClickToolbarButton(HWND toolbar, int commandId);

// --- the toolbar's search state -------------------------------------------------

// 1 and the state of the toolbar window (the window Trove's GetWindow
// gives), or 0 for any other window or a null state.
PATHMERE_EXPORT int PathmereGetSearchState(HWND toolbar, PathmereSearchState* state);
// Replaces the toolbar's search text, position and addresses (null texts
// count as empty); 1, or 0 as above.
PATHMERE_EXPORT int PathmereSetSearchState(HWND toolbar, const PathmereSearchState* state);

}  // extern "C"
