// CToolbarSession: the module's toolbar in a browser window, as the command
// line plays it. Open creates a Trove and sites it on a band site whose host
// window comes from the module's window layer and whose browser is the
// command line's; the Trove creates its band, toolbar and edit box. Run then
// does what a user does: puts the search text into the edit box and gives
// the toolbar's command ("Next Page with these words", or "Forget Page and
// goto Next Page with these words"), which the module carries out on the
// toolbar's window; the browser is sent to the page found. Used on the
// thread that loaded the module.
#pragma once

#include <string>

#include "apps/pathmere/band_site.h"
#include "apps/pathmere/com_ptr.h"
#include "apps/pathmere/host_browser.h"
#include "apps/pathmere/module.h"
#include "browser/band_interfaces.h"
#include "platform/com/object_with_site.h"

class CToolbarSession {
  public:
    explicit CToolbarSession(CModule& module) : m_module(module) {}
    // Takes the Trove off its site, releases it and destroys the host window.
    ~CToolbarSession();
    CToolbarSession(const CToolbarSession&) = delete;
    CToolbarSession& operator=(const CToolbarSession&) = delete;

    // The browser starts at location (UTF-16; may be empty). False with a
    // one-line reason when the toolbar cannot be made.
    bool Open(const std::u16string& location, std::string* error);

    // The toolbar's search state (texts in the module's 8-bit code page).
    bool GetState(PathmereSearchState* state) { return m_module.GetSearchState(m_toolbar, state); }
    bool SetState(const PathmereSearchState& state) {
        return m_module.SetSearchState(m_toolbar, &state);
    }

    // Types text (8-bit) into the edit box and gives the command. *found is
    // the address the browser was sent to, empty when nothing was found.
    bool Run(const std::string& text, bool forget, std::u16string* found, std::string* error);

    CHostBrowser& Browser() { return *m_browser.Get(); }

  private:
    bool SetSearchText(const std::string& text, std::string* error);

    CModule& m_module;
    HWND m_hostWindow = nullptr;
    HWND m_toolbar = nullptr;
    HWND m_edit = nullptr;
    CComPtr<CHostBrowser> m_browser;
    CComPtr<CBandSite> m_site;
    CComPtr<IObjectWithSite> m_trove;
};
