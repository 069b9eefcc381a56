// CModule: the module (libpathmere.so) loaded the way a host loads it. The
// programs (pathmere, pathmere-host) link none of the module's code: they
// load the library, whose load handler builds the module's own runtime
// context (data folder, stores, settings), get class objects through
// DllGetClassObject and reach the module's window layer and indexing through
// the module's C exports. The window functions act on the calling thread's
// windows and queue: every window of the module is used from the thread that
// created it. The other functions may be called from any thread.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "apps/common/module_exports.h"
#include "apps/common/ranked_result.h"
#include "platform/com/com_base.h"
#include "platform/dynamic_library.h"

class CModule {
  public:
    CModule() = default;
    // Unloads the module. REQUIRES: every object of the module is released.
    ~CModule();
    CModule(const CModule&) = delete;
    CModule& operator=(const CModule&) = delete;

    // Loads the module file and resolves its exports. False with a one-line
    // reason when the file cannot be loaded, lacks an export, or refused to
    // start in this process.
    bool Load(const std::string& modulePath, std::string* error);

    const std::string& Path() const { return m_path; }
    // The module's data folder, as the module itself made it.
    std::string DataFolder() const;

    // A new object of a served class, asked for iid (DllGetClassObject, then
    // the class object's CreateInstance).
    HRESULT CreateObject(REFCLSID clsid, REFIID iid, void** object);

    HRESULT RegisterServer() { return m_exports.registerServer(); }
    HRESULT UnregisterServer() { return m_exports.unregisterServer(); }

    // The module's window layer, on this thread.
    HWND CreateHostWindow(int width, int height) {
        return m_exports.createHostWindow(width, height);
    }
    void DestroyWindow(HWND window) { m_exports.destroyWindow(window); }
    HWND FindChildWindow(HWND parent, const char* className) {
        return m_exports.findWindowEx(parent, nullptr, className, nullptr);
    }
    LRESULT SendMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
        return m_exports.sendMessage(window, message, wParam, lParam);
    }
    bool PostMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
        return m_exports.postMessage(window, message, wParam, lParam) != 0;
    }
    // Dispatches the calling thread's queued messages and due timers.
    int PumpMessages() { return m_exports.pumpMessages(); }
    // Milliseconds until the calling thread's next timer (0: due now), −1
    // without timers.
    int64_t MillisecondsUntilNextTimer() { return m_exports.millisecondsUntilNextTimer(); }
    // Presses and releases a toolbar button, as a click does.
    bool ClickToolbarButton(HWND toolbar, int commandId) {
        return m_exports.clickToolbarButton(toolbar, commandId) != 0;
    }
    bool SetWindowText(HWND window, const std::string& text) {
        return m_exports.setWindowText(window, text.c_str()) != 0;
    }
    std::string GetWindowText(HWND window);

    // Returns when every page handed to indexing so far is written (or
    // failed), with the number of pages whose records the module could not
    // save since it was loaded (pages captured or forgotten).
    int32_t WaitForIndexing() { return m_exports.waitForIndexing(); }
    void GatherIndexing(int32_t pages) { m_exports.gatherIndexing(pages); }
    // Compacts the bucket files that a run of writes left with many free
    // ranges; how many, or -1 without a context.
    int32_t CompactStore() { return m_exports.compactStore(); }

    // Checks every file of the stores (changing none): one line per problem
    // into *problems; -1 when the module has no context, else the number of
    // problems. Bucket files and pages read go to *files and *pages; how many
    // of the problems are files that could not be read to *unreadable.
    int32_t CheckStore(std::vector<std::string>* problems, int32_t* files, int32_t* pages,
                       int32_t* unreadable);

    // Every page that holds all the words of searchText (as the search box
    // holds it), in the order repeated presses of "Next Page with these
    // words" from a new search find them, appended to *addresses; remembers
    // the text among the search terms. The count, or -1 without a context.
    int32_t FindEveryPage(const std::string& searchText, std::vector<std::string>* addresses);

    // The best query.limit pages that hold all the words of query.text (as
    // the search box holds it), the best first, appended to *results: the
    // number of pages that hold the words and pass the filters, or -1
    // without a context.
    int32_t FindRanked(const RankedQuery& query, std::vector<RankedResult>* results);

    // The data folder's bytes and the capture times of its oldest and newest
    // page (PathmereStoreFootprint). False when the module has no context.
    bool StoreFootprint(int64_t* bytes, int64_t* oldestCapture, int64_t* newestCapture) {
        return m_exports.storeFootprint(bytes, oldestCapture, newestCapture) == 0;
    }

    // The search state of a toolbar window.
    bool GetSearchState(HWND toolbar, PathmereSearchState* state) {
        return m_exports.getSearchState(toolbar, state) != 0;
    }
    bool SetSearchState(HWND toolbar, const PathmereSearchState* state) {
        return m_exports.setSearchState(toolbar, state) != 0;
    }

    // The StatusReport bits this process's module uses from now on (the
    // stored setting is not changed).
    void UseStatusReportBits(int32_t bits) { m_exports.setStatusReport(bits); }

    // The module's error log as it stands (HTML: each message framed by
    // "<br>").
    std::string ErrorLog();

    // The page store's damaged records, as PathmereListDamagedRecords gives
    // them (a record's line, then its pages indented by four blanks).
    std::vector<std::string> DamagedRecords();
    // Drops the records named (one identity a line) that are still damaged;
    // the lines of those dropped.
    std::vector<std::string> DropDamagedRecords(const std::string& identities);
    // UTF-8 typed text as the toolbar's search box holds it.
    std::string SearchBoxText(const std::string& utf8);

  private:
    template <class F>
    bool Resolve(const char* name, F* slot, std::string* error);

    platform::CDynamicLibrary m_library;
    std::string m_path;
    PathmereExports m_exports{};
};

// The module file the command line uses: the given path (a folder means the
// libpathmere.so inside it), else $PATHMERE_MODULE, else libpathmere.so beside
// the running program.
std::string ChooseModulePath(const std::string& given);
// libpathmere.so beside the running program.
std::string ModuleBesideProgram();
// A result code as the programs print it: "0x80004005".
std::string ResultCodeText(HRESULT hr);
