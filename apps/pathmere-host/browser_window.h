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
    void Flush(const HostRequest& request);

  private:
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
    // Kiv objects by the status page's session number, the oldest first.
    std::deque<std::pair<int64_t, std::unique_ptr<CKivClient>>> m_kivObjects;
};
