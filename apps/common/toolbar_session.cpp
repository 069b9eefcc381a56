// The toolbar in a browser window, as the command line plays it (see
// toolbar_session.h).
#include "apps/common/toolbar_session.h"

#include <cstdio>

#include "browser/browser_interfaces.h"
#include "platform/window/edit_control.h"
#include "platform/window/window_messages.h"
#include "services/public_names.h"

namespace {

// The size of the browser's toolbar area that the band fills.
constexpr int kHostWidth = 400;
constexpr int kHostHeight = 24;
// The key-down SetSearchText sends as Delete, which the band's key handling takes as "do not
// complete".
constexpr WPARAM kDeleteKey = 0x2E;

}  // namespace

// The Trove is taken off its site while the band site and browser it points at still live; the
// host window is destroyed last, after releasing the Trove has destroyed the Trove's windows.
CToolbarSession::~CToolbarSession() {
    if (m_trove) m_trove->SetSite(nullptr);
    m_trove.Reset();  // the last reference: the Trove destroys its windows
    m_site.Reset();
    m_browser.Reset();
    if (m_hostWindow) m_module.DestroyWindow(m_hostWindow);
}

// Makes a fresh browser at location, empty or not, and hands it to the other Open.
bool CToolbarSession::Open(const std::u16string& location, std::string* error) {
    CInterfacePtr<CHostBrowser> browser = CHostBrowser::Create();
    browser->SetLocation(location);
    return Open(std::move(browser), error);
}

// Builds the chain in order: host window, band site over it and the browser, Trove sited on the
// band site, then the toolbar window the Trove reports and the search box inside it. On any
// failure the members set so far stay, and the destructor releases them.
bool CToolbarSession::Open(CInterfacePtr<CHostBrowser> browser, std::string* error) {
    m_browser = std::move(browser);
    m_hostWindow = m_module.CreateHostWindow(kHostWidth, kHostHeight);
    if (!m_hostWindow) {
        *error = "the module's window layer gave no host window";
        return false;
    }
    m_site = CBandSite::Create(m_hostWindow, m_browser.Get());
    HRESULT hr = m_module.CreateObject(CLSID_Trove, IID_IObjectWithSite, m_trove.ReceiveVoid());
    if (!m_trove.Obtained(hr)) {
        *error = "the module gave no toolbar band (Trove): " + ResultCodeText(hr);
        return false;
    }
    // Siting the Trove on the band site is what makes it create its band, toolbar and edit box.
    hr = m_trove->SetSite(static_cast<IOleWindow*>(m_site.Get()));
    if (FAILED(hr)) {
        *error = "the toolbar band refused its site: " + ResultCodeText(hr);
        return false;
    }
    CInterfacePtr<IOleWindow> window = QueryFor<IOleWindow>(m_trove.Get(), IID_IOleWindow);
    // A null window handle counts as failure even when GetWindow succeeds.
    if (!window || FAILED(window->GetWindow(&m_toolbar)) || !m_toolbar) {
        *error = "the toolbar band has no toolbar window";
        return false;
    }
    // The search box is found by its window class among the toolbar's children; every later text
    // call goes to this handle.
    m_edit = m_module.FindChildWindow(m_toolbar, kSearchEditClassName);
    if (!m_edit) {
        *error = "the toolbar has no search box";
        return false;
    }
    return true;
}

bool CToolbarSession::SetSearchText(const std::string& text, std::string* error) {
    // The search box completes what is typed from the remembered search
    // terms. A user who wants exactly the text typed presses Delete first,
    // which the band's key handling takes as "do not complete"; so does the
    // command line.
    CInterfacePtr<IInputObject> input = QueryFor<IInputObject>(m_trove.Get(), IID_IInputObject);
    if (!input) {
        *error = "the toolbar band takes no keys";
        return false;
    }
    // The key goes through the band's TranslateAcceleratorIO rather than as a window message, so
    // the band's own key handling sees it before the text is set.
    MSG key{m_edit, WM_KEYDOWN, kDeleteKey, 0, 0, {0, 0}};
    input->TranslateAcceleratorIO(&key);
    // Reading the text back catches a box that accepted the call but ended up holding other text;
    // either failure fails the whole call.
    if (!m_module.SetWindowText(m_edit, text) || m_module.GetWindowText(m_edit) != text) {
        *error = "the search box did not take the search text";
        return false;
    }
    return true;
}

bool CToolbarSession::Run(const std::string& text, bool forget, std::u16string* found,
                          std::string* error) {
    found->clear();
    if (!SetSearchText(text, error)) return false;
    // Navigations are counted before the command, so only a navigation made after it counts as
    // found; with none, *found stays empty and Run still returns true.
    size_t navigations = m_browser->Navigations().size();
    m_module.SendMessage(m_toolbar, forget ? kMessageForgetAndNextPage : kMessageNextPage, 0, 0);
    // Dispatches what the command queued, so work it posted is done before the navigations are
    // counted again.
    m_module.PumpMessages();
    if (m_browser->Navigations().size() > navigations) *found = m_browser->Navigations().back();
    return true;
}

CToolbarSession::Box CToolbarSession::GetBox() {
    Box box;
    box.text = m_module.GetWindowText(m_edit);
    DWORD start = 0;
    DWORD end = 0;
    // EM_GETSEL fills start and end through the pointers passed in wParam and lParam; the DWORDs
    // are then cast to int for the Box.
    m_module.SendMessage(m_edit, EM_GETSEL, reinterpret_cast<WPARAM>(&start),
                         reinterpret_cast<LPARAM>(&end));
    box.selectionStart = static_cast<int>(start);
    box.selectionEnd = static_cast<int>(end);
    return box;
}

void CToolbarSession::Key(int keyCode) {
    // With no IInputObject on the Trove the key is dropped, but the queued messages are still
    // dispatched.
    if (CInterfacePtr<IInputObject> input =
            QueryFor<IInputObject>(m_trove.Get(), IID_IInputObject)) {
        MSG key{m_edit, WM_KEYDOWN, static_cast<WPARAM>(keyCode), 0, 0, {0, 0}};
        input->TranslateAcceleratorIO(&key);
    }
    m_module.PumpMessages();
}

void CToolbarSession::Edit(const std::string& text, int selectionStart, int selectionEnd) {
    m_module.SetWindowText(m_edit, text);
    // The selection is set only when the box kept the text exactly; if it completed the text, the
    // box's own selection stays.
    if (m_module.GetWindowText(m_edit) == text)
        m_module.SendMessage(m_edit, EM_SETSEL, static_cast<WPARAM>(selectionStart),
                             static_cast<LPARAM>(selectionEnd));
    m_module.PumpMessages();
}

// Returns what ClickToolbarButton reported, after dispatching so the button's command has run.
bool CToolbarSession::Click(int commandId) {
    bool clicked = m_module.ClickToolbarButton(m_toolbar, commandId);
    m_module.PumpMessages();
    return clicked;
}
