// CBrowserWindow: one browser window as pathmere-host plays it for the
// module, living on that window's user-interface thread (CUiThread):
//   - a Trove in the helper role for each tab, sited on a browser of the
//     host's over that tab (CPageCapturer), which gets DocumentComplete when
//     the tab's top-level document has loaded and OnQuit when the tab closes;
//   - a Trove in the toolbar role (CToolbarSession) whose band site gives it
//     the window and a browser standing for the window's active tab: what
//     the module's toolbar does with it (Stop, Navigate) goes back to the
//     extension for that tab;
//   - the Kiv objects of the status pages shown in the window.
// Every method runs on the window's user-interface thread.
#pragma once

#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <string>

#include "apps/common/kiv_client.h"
#include "apps/common/module.h"
#include "apps/common/page_capturer.h"
#include "apps/common/toolbar_session.h"
#include "apps/pathmere-host/host_output.h"
#include "apps/pathmere-host/host_request.h"

class CBrowserWindow {
  public:
    CBrowserWindow(CModule& module, CHostOutput& output, int32_t window);
    // Quits every tab and takes the toolbar down.
    ~CBrowserWindow();
    CBrowserWindow(const CBrowserWindow&) = delete;
    CBrowserWindow& operator=(const CBrowserWindow&) = delete;

    // Takes the page's body out of request.
    void CompletePage(HostRequest& request);
    void CloseTab(const HostRequest& request);
    void Toolbar(const HostRequest& request);
    void Kiv(const HostRequest& request);
    // Answers once the window's earlier pages are written or failed, with
    // the number of pages not saved since the window's previous answer: the
    // module's count of pages not saved (of any window: a failure is never
    // missed, and may be told to more than one window) and the window's
    // pages that never reached the module.
    void Flush(const HostRequest& request);
    // What the status page shows of the store: the data folder, the bytes
    // it takes and the oldest and newest page's capture times.
    void Summary(const HostRequest& request);
    // Answers with the ranked list of the request's text, once the window's
    // earlier pages are on disk.
    void Find(const HostRequest& request);

  private:
    // Hands the page to the tab's helper, which starts its indexing; false
    // with the reason when the page never reaches the module.
    bool HandPageOver(HostRequest& request, std::string* error);
    CToolbarSession* OpenToolbar(std::string* error);
    CKivClient* KivObject(int64_t session, std::string* error);

    CModule& m_module;
    CHostOutput& m_output;
    int32_t m_window;
    std::string m_statusPageUrl;  // the status page beside the module
    std::map<int32_t, std::unique_ptr<CPageCapturer>> m_tabs;
    CInterfacePtr<CHostBrowser> m_activeTab;  // the browser the toolbar navigates
    int32_t m_activeTabId = -1;
    std::unique_ptr<CToolbarSession> m_toolbar;
    // The module's count of pages not saved as the last flushed told it, and
    // the window's pages refused since then.
    int32_t m_notSavedTold = 0;
    int32_t m_pagesRefused = 0;
    // A large page was handed over since the last flush: its freed memory
    // is given back once it is written.
    bool m_largePage = false;
    // Kiv objects by the status page's session number, the oldest first.
    std::deque<std::pair<int64_t, std::unique_ptr<CKivClient>>> m_kivObjects;
};
