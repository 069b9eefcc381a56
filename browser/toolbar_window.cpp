// The toolbar window: creation, layout and commands.
#include "browser/toolbar_window.h"

#include <cstring>
#include <vector>

#include "browser/browser_interfaces.h"
#include "browser/browser_navigation.h"

// Button captions in the order of kButtons: button i takes string index firstText + i from
// TB_ADDSTRINGA.
const char* const kToolbarButtonTexts[3] = {
    "Next Page with these words",
    "Forget Page and goto Next Page with these words",
    "Pathmere status and settings",
};

namespace {

std::atomic<WNDPROC> g_toolbarBaseProcedure{nullptr};

struct ButtonSpec {
    int command;
    int standardImage;
};
// Each button's command and its image's offset within the standard small-colour bitmap added in
// CreateContents.
constexpr ButtonSpec kButtons[3] = {
    {kCommandNextPage, STD_FIND},
    {kCommandForgetAndNextPage, STD_DELETE},
    {kCommandStatusPage, STD_PROPERTIES},
};

}  // namespace

CToolbarWindow::~CToolbarWindow() {
    // Drops the browser reference before the window goes.
    SetBrowser(nullptr);
    if (HasWindow()) DestroyWindow(Window());
}

HWND CToolbarWindow::Create(HWND band, const RECT& rect) {
    if (!EnsureSuperclass(TOOLBARCLASSNAME, kToolbarClassName, g_toolbarBaseProcedure)) {
        return nullptr;
    }
    return CreateBoundWindow(0, kToolbarClassName, kToolbarStyle, rect, band,
                             g_toolbarBaseProcedure.load());
}

CToolbarWindow* CToolbarWindow::FromWindow(HWND window) {
    char name[32] = {};
    // The class name is read into 32 bytes; a failed read or another class means no toolbar
    // object.
    if (GetClassName(window, name, sizeof name) == 0) return nullptr;
    if (std::strcmp(name, kToolbarClassName) != 0) return nullptr;
    // Besides the class, the window must run WindowObjectProc before its user data is read as the
    // object pointer; a window of this class that is not bound to an object is refused here.
    if (GetWindowLongPtr(window, GWLP_WNDPROC) !=
        reinterpret_cast<LONG_PTR>(&CWindowObject::WindowObjectProc)) {
        return nullptr;
    }
    // Every bound "TROVETOOLBAR" window is a CToolbarWindow's.
    return reinterpret_cast<CToolbarWindow*>(GetWindowLongPtr(window, GWLP_USERDATA));
}

bool CToolbarWindow::RouteMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam,
                                  LRESULT& result) {
    return ProcessMessage(window, message, wParam, lParam, result);
}

LRESULT CToolbarWindow::DefaultMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    return CallWindowProc(g_toolbarBaseProcedure.load(), window, message, wParam, lParam);
}

bool CToolbarWindow::ProcessMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam,
                                    LRESULT& result) {
    // The edit box's handler sees every toolbar message first: its WM_COMMAND notifications, and
    // any WM_TIMER, arrive here because the toolbar is its parent. Whatever it declines falls to
    // the toolbar's own handling.
    if (m_edit.ProcessMessage(window, message, wParam, lParam, result)) return true;
    return HandleToolbarMessage(window, message, wParam, lParam, result);
}

bool CToolbarWindow::HandleToolbarMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam,
                                          LRESULT& result) {
    switch (message) {
        case WM_CREATE:
            // Only the toolbar's own creation builds the contents; answering -1 makes the window
            // creation fail when they cannot be built.
            if (window != Window()) return false;
            result = CreateContents() ? 0 : -1;
            return true;
        case WM_SIZE:
            Layout();
            result = 0;
            return true;
        case WM_COMMAND:
            result = Command(wParam);
            return true;
        // The search edit posts kMessageNextPage on Return; these messages run the same commands
        // as the buttons.
        case kMessageNextPage:
            RunSearchCommand(false);
            result = 0;
            return true;
        case kMessageForgetAndNextPage:
            RunSearchCommand(true);
            result = 0;
            return true;
        case kMessageStatusPage:
            RunStatusCommand();
            result = 0;
            return true;
        default:
            return false;
    }
}

bool CToolbarWindow::CreateContents() {
    const HWND toolbar = Window();
    SendMessage(toolbar, TB_SETEXTENDEDSTYLE, 0, TBSTYLE_EX_MIXEDBUTTONS);
    // The button structure size must be set before TB_ADDBUTTONS.
    SendMessage(toolbar, TB_BUTTONSTRUCTSIZE, sizeof(TBBUTTON), 0);
    SendMessage(toolbar, TB_SETMAXTEXTROWS, 1, 0);

    // The texts as one list of zero-terminated strings ended by an empty one.
    std::vector<char> texts;
    for (const char* text : kToolbarButtonTexts)
        texts.insert(texts.end(), text, text + std::strlen(text) + 1);
    // For example, "a" and "b" become a\0b\0\0; the final zero ends the list.
    texts.push_back('\0');
    const LRESULT firstText =
        SendMessage(toolbar, TB_ADDSTRINGA, 0, reinterpret_cast<LPARAM>(texts.data()));
    TBADDBITMAP images{HINST_COMMCTRL, IDB_STD_SMALL_COLOR};
    const LRESULT firstImage =
        SendMessage(toolbar, TB_ADDBITMAP, 0, reinterpret_cast<LPARAM>(&images));

    TBBUTTON buttons[3] = {};
    for (int i = 0; i < 3; ++i) {
        // A failed TB_ADDBITMAP (negative) leaves the standard offsets unshifted.
        buttons[i].iBitmap =
            static_cast<int>(firstImage < 0 ? 0 : firstImage) + kButtons[i].standardImage;
        buttons[i].idCommand = kButtons[i].command;
        buttons[i].fsState = TBSTATE_ENABLED;
        buttons[i].fsStyle = BTNS_BUTTON;
        buttons[i].dwData = 0;
        // -1 gives a button with no text when the strings could not be added.
        buttons[i].iString = firstText < 0 ? -1 : firstText + i;
    }
    SendMessage(toolbar, TB_ADDBUTTONS, 3, reinterpret_cast<LPARAM>(buttons));

    const HWND edit = m_edit.Create(toolbar);
    // Without the edit box the contents count as failed, and WM_CREATE answers -1.
    if (edit == nullptr) return false;
    // A nonzero lParam asks the edit box to redraw with the new font.
    SendMessage(edit, WM_SETFONT, reinterpret_cast<WPARAM>(GetStockObject(DEFAULT_GUI_FONT)), 1);
    return true;
}

void CToolbarWindow::Layout() {
    const HWND toolbar = Window();
    if (toolbar == nullptr) return;
    RECT client{};
    GetClientRect(toolbar, &client);
    RECT item{};
    SendMessage(toolbar, TB_GETITEMRECT, 0, reinterpret_cast<LPARAM>(&item));
    const LONG buttonWidth = item.right - item.left;
    // The three buttons take the right end and the edit box takes the rest, with every button
    // taken as wide as the first. A client width of 600 and a button width of 80 give r = 360, an
    // indent of 360 and an edit box 357 wide, leaving a 3-pixel gap.
    const LONG r = client.right - 3 * buttonWidth;
    SendMessage(toolbar, TB_SETINDENT, static_cast<WPARAM>(static_cast<LONG_PTR>(r - client.left)),
                0);
    if (m_edit.HasWindow()) {
        // The last argument 0 moves the edit box without repainting it.
        MoveWindow(m_edit.Window(), client.left, client.top, r - 3 - client.left,
                   client.bottom - client.top, 0);
    }
}

LRESULT CToolbarWindow::Command(WPARAM wParam) {
    // A nonzero high word (a notification or an accelerator) is not a button click and answers -1.
    if (HIWORD(wParam) != 0) return -1;
    switch (LOWORD(wParam)) {
        case kCommandNextPage:
            RunSearchCommand(false);
            return 0;
        case kCommandForgetAndNextPage:
            RunSearchCommand(true);
            return 0;
        case kCommandStatusPage:
            RunStatusCommand();
            return 0;
        default:
            return -1;
    }
}

void CToolbarWindow::SetBrowser(IWebBrowser2* browser) {
    // A null browser clears the one held.
    m_browser = CInterfacePtr<IWebBrowser2>::Retain(browser);
}

void CToolbarWindow::RunSearchCommand(bool forget) {
    // The browser stays alive for the whole command, even if the band loses
    // it meanwhile (a navigation may re-enter the band).
    const CInterfacePtr<IWebBrowser2> browser = m_browser;
    if (!browser) {
        GoToNextPage(m_state, nullptr, *this, forget);
        return;
    }
    CBrowserNavigation navigation(browser.Get());
    GoToNextPage(m_state, &navigation, *this, forget);
}

void CToolbarWindow::RunStatusCommand() {
    const CInterfacePtr<IWebBrowser2> browser = m_browser;
    // The status page needs a browser to navigate; without one the command does nothing.
    if (!browser) return;
    CBrowserNavigation navigation(browser.Get());
    OpenStatusPage(&navigation);
}

int CToolbarWindow::TextLength() {
    return m_edit.HasWindow() ? GetWindowTextLength(m_edit.Window()) : 0;
}

bool CToolbarWindow::ReadText(std::string& text) {
    if (!m_edit.HasWindow()) return false;
    const int length = GetWindowTextLength(m_edit.Window());
    // One extra char holds the terminator GetWindowText writes; text takes the count actually
    // copied, which may be shorter if the text changed meanwhile.
    std::vector<char> buffer(static_cast<size_t>(length) + 1, '\0');
    const int copied = GetWindowText(m_edit.Window(), buffer.data(), length + 1);
    if (copied < 0) return false;
    text.assign(buffer.data(), static_cast<size_t>(copied));
    return true;
}
