// The search edit box: completion, focus notifications and key handling.
#include "browser/search_edit.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "search/search_term_cache.h"

namespace {

// The edit class's base window procedure, set when EnsureSuperclass registers the superclass;
// Create and DefaultMessage pass unhandled messages to it.
std::atomic<WNDPROC> g_editBaseProcedure{nullptr};

}  // namespace

CSearchEdit::~CSearchEdit() {
    if (HasWindow()) DestroyWindow(Window());
}

HWND CSearchEdit::Create(HWND toolbar) {
    if (!EnsureSuperclass(WC_EDIT, kSearchEditClassName, g_editBaseProcedure)) return nullptr;
    const RECT none{0, 0, 0, 0};
    return CreateBoundWindow(WS_EX_CLIENTEDGE, kSearchEditClassName,
                             WS_CHILD | WS_VISIBLE | ES_AUTOHSCROLL, none, toolbar,
                             g_editBaseProcedure.load());
}

bool CSearchEdit::RouteMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam,
                               LRESULT& result) {
    return ProcessMessage(window, message, wParam, lParam, result);
}

LRESULT CSearchEdit::DefaultMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    return CallWindowProc(g_editBaseProcedure.load(), window, message, wParam, lParam);
}

bool CSearchEdit::ProcessMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam,
                                 LRESULT& result) {
    switch (message) {
        case WM_COMMAND: {
            // Only the edit box's own notifications.
            if (Window() == nullptr || reinterpret_cast<HWND>(lParam) != Window()) return false;
            const WORD code = HIWORD(wParam);
            if (code == EN_SETFOCUS) {
                NotifyOwner(true);
            } else if (code == EN_CHANGE) {
                Complete();
            } else {
                return false;
            }
            result = 0;
            return true;
        }
        case WM_TIMER:
            // Each completion restarts this timer, so the cached terms are dropped
            // kCompletionTimerMs after the last completion.
            g_termCache.ClearTerms();
            result = 0;
            return true;
        case WM_INITMENUPOPUP:
            result = 0;
            return true;
        default:
            return false;
    }
}

void CSearchEdit::Complete() {
    if (m_completionAllowed == 0) return;
    m_completionAllowed = 0;  // the text set below must not complete again
    g_termCache.LoadIfEmpty();

    const HWND edit = Window();
    const LRESULT reported = SendMessage(edit, EM_LINELENGTH, 0, 0);
    // Clamped to 0..0xFFFD so that length + 2 still fits the WORD written below (0xFFFD + 2 =
    // 0xFFFF).
    const size_t length = static_cast<size_t>(std::clamp<LRESULT>(reported, 0, 0xFFFD));
    std::vector<char> buffer(length + 20, '\0');
    const WORD room = static_cast<WORD>(length + 2);
    // EM_GETLINE reads the buffer's capacity from its first WORD; the 20 spare bytes keep the copy
    // inside the vector. For a 5-character line the buffer has 25 bytes and a capacity of 7.
    std::memcpy(buffer.data(), &room, sizeof room);
    const LRESULT copied =
        SendMessage(edit, EM_GETLINE, 0, reinterpret_cast<LPARAM>(buffer.data()));
    // EM_GETLINE writes no terminator and answers the count copied; the text is cut to that count,
    // and a negative answer gives an empty string.
    const std::string typed(buffer.data(),
                            std::min(length, static_cast<size_t>(std::max<LRESULT>(copied, 0))));

    std::string completion;
    if (!typed.empty() && g_termCache.CompleteTerm(typed, completion)) {
        SendMessage(edit, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(completion.c_str()));
        // Selects from the end of the completion back to the typed length, so the added letters
        // are highlighted and the next keystroke replaces them: typed "tro" completed to "trove"
        // selects "ve".
        SendMessage(edit, EM_SETSEL, completion.size(), typed.size());
    }
    m_completionAllowed = 1;
    KillTimer(edit, kCompletionTimerId);
    SetTimer(edit, kCompletionTimerId, kCompletionTimerMs, nullptr);
}

void CSearchEdit::NotifyOwner(bool hasFocus) {
    if (m_owner != nullptr) m_owner->NotifyFocus(hasFocus);
}

HRESULT CSearchEdit::TranslateAcceleratorIO(MSG* message) {
    if (message == nullptr) return E_POINTER;
    if (message->wParam == VK_RETURN) {
        // Return is consumed here: its key is cleared and it is never translated or dispatched;
        // the search runs later, when the posted message reaches the toolbar.
        message->wParam = 0;
        const HWND toolbar = HasWindow() ? GetParent(Window()) : nullptr;
        if (toolbar != nullptr) PostMessage(toolbar, kMessageNextPage, 0, 0);
        return S_OK;
    }
    if (message->message == WM_KEYDOWN) {
        const WPARAM key = message->wParam;
        // After Delete or Backspace the next EN_CHANGE does not complete, so removed letters are
        // not put back at once.
        m_completionAllowed = (key == VK_DELETE || key == VK_BACK) ? 0 : 1;
        if (key == VK_TAB) {
            NotifyOwner(false);
            return S_FALSE;
        }
    }
    TranslateMessage(message);
    DispatchMessage(message);
    return S_OK;
}
