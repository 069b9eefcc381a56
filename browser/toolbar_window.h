// CToolbarWindow: the band's toolbar, a window of the class "TROVETOOLBAR" (a
// superclass of the toolbar control "ToolbarWindow32") holding the search
// edit box and three buttons: 102 "Next Page with these words", 103 "Forget
// Page and goto Next Page with these words" and 105, the status page. It
// keeps the search state of its browser window and the browser its commands
// navigate, and runs the commands GoToNextPage and OpenStatusPage.
//
// Message handling (ProcessMessage): the edit box's handler first, then the
// toolbar's own: creation, layout on WM_SIZE, button commands (WM_COMMAND
// with notification code 0) and the private messages 0x800..0x802. The band
// window chains its messages here too, so the buttons' commands, which the
// toolbar control sends to the band window, arrive here.
//
// Used only on the thread that owns the windows.
#pragma once

#include "browser/search_edit.h"
#include "platform/com/interface_ptr.h"
#include "search/search_commands.h"
#include "search/search_state.h"

class IWebBrowser2;

constexpr char kToolbarClassName[] = "TROVETOOLBAR";

// The toolbar's command identifiers.
constexpr int kCommandNextPage = 102;
constexpr int kCommandForgetAndNextPage = 103;
constexpr int kCommandStatusPage = 105;

// The window styles of the toolbar: child, visible, clip siblings, tab stop,
// transparent, custom erase, list, flat, wrapable, tooltips, no divider, no
// parent align, no resize, top.
constexpr DWORD kToolbarStyle = 0x5401BB4D;

// The buttons' texts (shown as tooltips), in toolbar order.
extern const char* const kToolbarButtonTexts[3];

class CToolbarWindow : public CWindowObject, public ISearchTextSource {
  public:
    CToolbarWindow() = default;
    // Takes the browser away, destroys the toolbar window if it still
    // exists, and frees the search state.
    ~CToolbarWindow() override;

    // Creates the toolbar window as a child of band over rect (the band's
    // client rectangle); its creation adds the buttons and the edit box.
    HWND Create(HWND band, const RECT& rect);

    // The toolbar's handler chain: the edit box's handler, then the
    // toolbar's own. True when handled.
    bool ProcessMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result);

    // The browser the commands navigate (a reference of its own is kept;
    // null takes it away).
    void SetBrowser(IWebBrowser2* browser);
    IWebBrowser2* Browser() const { return m_browser.Get(); }

    CSearchEdit& Edit() { return m_edit; }
    CSearchState& State() { return m_state; }

    // Puts the edit box before the three buttons, which sit at the right end.
    void Layout();

    // The commands: GoToNextPage(forget) and OpenStatusPage on this toolbar's
    // state and browser.
    void RunSearchCommand(bool forget);
    void RunStatusCommand();

    // ISearchTextSource over the edit box.
    int TextLength() override;
    bool ReadText(std::string& text) override;

    // The toolbar object of a "TROVETOOLBAR" window, or null for any other
    // window. Only on the window's thread.
    static CToolbarWindow* FromWindow(HWND window);

  protected:
    bool RouteMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam,
                      LRESULT& result) override;
    LRESULT DefaultMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam) override;

  private:
    bool HandleToolbarMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam,
                              LRESULT& result);
    // WM_CREATE of the toolbar window: style, buttons and edit box.
    bool CreateContents();
    LRESULT Command(WPARAM wParam);

    CSearchState m_state;
    CSearchEdit m_edit;
    CInterfacePtr<IWebBrowser2> m_browser;
};
