// The browser window with the module's helper object (see page_capturer.h).
#include "apps/common/page_capturer.h"

#include <cstdio>

#include "services/public_names.h"

CPageCapturer::~CPageCapturer() { Finish(); }

bool CPageCapturer::Start(std::string* error) {
    m_browser = CHostBrowser::Create();
    HRESULT hr = m_module.CreateObject(CLSID_Trove, IID_IObjectWithSite, m_trove.ReceiveVoid());
    if (!m_trove.Obtained(hr)) {
        char code[16];
        std::snprintf(code, sizeof code, "0x%08X", static_cast<unsigned>(hr));
        *error = std::string("the module gave no browser helper object (Trove): ") + code;
        return false;
    }
    // With the browser as its site the Trove connects to the browser's events;
    // it then fails to find a window to put a toolbar in, which is how the
    // helper role ends, so the result of SetSite does not tell. The
    // connection does.
    m_trove->SetSite(static_cast<IWebBrowser2*>(m_browser.Get()));
    if (m_browser->ConnectedSinks() != 1) {
        *error = "the module's browser helper object did not connect to the browser's events";
        m_trove->SetSite(nullptr);
        m_trove.Reset();
        return false;
    }
    return true;
}

bool CPageCapturer::Capture(LoadedPage page) {
    return m_browser && m_browser->CompleteDocument(std::move(page)) > 0;
}

void CPageCapturer::Finish() {
    if (!m_browser) return;
    m_browser->Quit();  // the helper disconnects from the events
    m_module.WaitForIndexing();
    if (m_trove) m_trove->SetSite(nullptr);
    m_trove.Reset();
    m_browser.Reset();
}
