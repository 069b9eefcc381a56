// CToolbarSession: the module's toolbar in a browser window, as the programs
// play it. Open creates a Trove and sites it on a band site whose host window
// comes from the module's window layer and whose browser is the program's;
// the Trove creates its band, toolbar and edit box. Run then does what a user
// does: puts the search text into the edit box and gives the toolbar's
// command ("Next Page with these words", or "Forget Page and goto Next Page
// with these words"), which the module carries out on the toolbar's window;
// the browser is sent to the page found. Key, Edit and Click pass on what a
// user does in a toolbar shown elsewhere (the extension's toolbar page), and
// Box gives what the edit box then shows. Used on the thread that opened it,
// whose message queue the module's windows use.
#pragma once

#include <string>

#include "apps/common/band_site.h"
#include "apps/common/host_browser.h"
#include "apps/common/module.h"
#include "browser/band_interfaces.h"
#include "platform/com/interface_ptr.h"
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
    // The same with a browser of the caller's (one reference kept).
    bool Open(CInterfacePtr<CHostBrowser> browser, std::string* error);

    // The edit box's text (8-bit, the module's code page) and selection.
    struct Box {
        std::string text;
        int selectionStart = 0;
        int selectionEnd = 0;
    };
    Box GetBox();

    // A key pressed in the edit box: the key-down (virtual key code) goes to
    // the band's key handling, then the queued messages are dispatched.
    void Key(int keyCode);
    // The edit box's text changed to text (8-bit) with the given selection:
    // the box takes the text, which may complete it; when it did not, the
    // box takes the selection too. Then the queued messages are dispatched.
    void Edit(const std::string& text, int selectionStart, int selectionEnd);
    // A click on the toolbar button commandId, then the queued messages.
    bool Click(int commandId);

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
    CInterfacePtr<CHostBrowser> m_browser;
    CInterfacePtr<CBandSite> m_site;
    CInterfacePtr<IObjectWithSite> m_trove;
};
