// The toolbar control: buttons, strings, images, layout from the indent, and
// button commands from left mouse clicks.
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "platform/window/builtin_controls.h"
#include "platform/window/message_queue.h"
#include "platform/window/toolbar_control.h"
#include "platform/window/window.h"
#include "platform/window/window_system.h"

namespace {

// Width of a separator whose iBitmap is 0 or negative.
constexpr int kDefaultSeparatorWidth = 8;
// Cap on the number of buttons, checked by AddButtons.
constexpr size_t kMaxButtons = 0xFFFF;

// Per-window toolbar data, reached through ControlStateOf. Buttons are kept in insertion order;
// that order is both the index used by TB_GETBUTTON and TB_DELETEBUTTON and the left-to-right
// layout order.
class CToolbarState : public CControlState {
public:
    std::vector<TBBUTTON> m_buttons;
    std::vector<std::string> m_strings;
    int m_imageCount = 0;
    int m_indent = 0;
    DWORD m_extendedStyle = 0;
    int m_maxTextRows = 1;
    WPARAM m_buttonStructSize = sizeof(TBBUTTON);
    // Set by WM_NCCREATE from the CREATESTRUCT and replaced by TB_SETPARENT; NotifyWindowOf fills
    // it from GetParent only if it is still empty.
    std::optional<HWND> m_notifyWindow;  // unset: the parent at first need
    // Set by MouseDown and cleared by MouseUp. It holds a command and not an index, so a button
    // deleted or moved in between is found again, or found missing.
    std::optional<int> m_trackedCommand;  // the button under a pressed mouse button

    // Linear search that returns the first button with that command; duplicate commands are not
    // rejected, so later ones are never found.
    int IndexOfCommand(int command) const {
        for (size_t i = 0; i < m_buttons.size(); ++i) {
            if (m_buttons[i].idCommand == command) return static_cast<int>(i);
        }
        return -1;
    }

    TBBUTTON* ButtonOfCommand(int command) {
        const int index = IndexOfCommand(command);
        return index < 0 ? nullptr : &m_buttons[static_cast<size_t>(index)];
    }

    // Rebuilds the layout on each call by summing the widths of the visible buttons before index.
    // Example: indent 4, then a button (24), then a separator with iBitmap 0 (8); index 2 gives
    // left 36 and the rect {36, 0, 60, 22}. Returns false for hidden buttons and for indexes out
    // of range.
    bool ItemRect(size_t index, RECT* rect) const {
        if (index >= m_buttons.size() || (m_buttons[index].fsState & TBSTATE_HIDDEN)) return false;
        int left = m_indent;
        for (size_t i = 0; i < index; ++i) {
            if (!(m_buttons[i].fsState & TBSTATE_HIDDEN)) left += Width(m_buttons[i]);
        }
        *rect = RECT{left, 0, left + Width(m_buttons[index]), kToolbarButtonHeight};
        return true;
    }

    // The enabled, visible, non-separator button at a point, or −1.
    int CommandAt(int x, int y) const {
        // Takes the first button, in order, whose rect holds the point. Separators and disabled
        // buttons take up space but are never hit.
        for (size_t i = 0; i < m_buttons.size(); ++i) {
            RECT rect;
            const TBBUTTON& button = m_buttons[i];
            if (ItemRect(i, &rect) && x >= rect.left && x < rect.right && y >= rect.top &&
                y < rect.bottom && !(button.fsStyle & BTNS_SEP) &&
                (button.fsState & TBSTATE_ENABLED)) {
                return button.idCommand;
            }
        }
        return -1;
    }

    static int Width(const TBBUTTON& button) {
        // A separator uses iBitmap as its width in pixels; an ordinary button's iBitmap is an
        // image index.
        if (!(button.fsStyle & BTNS_SEP)) return kToolbarButtonWidth;
        return button.iBitmap > 0 ? button.iBitmap : kDefaultSeparatorWidth;
    }
};

// Keeps the low 32 bits as a signed int, so (WPARAM)-1 gives -1 and not a huge value.
int AsInt(WPARAM value) { return static_cast<int>(static_cast<int32_t>(value)); }

// Reads texts one after another until an empty one; "Open\0Save\0\0" adds two strings. Returns the
// index of the first string added, or -1 for an empty list or a resource instance.
LRESULT AddStrings(CToolbarState& state, WPARAM resourceInstance, LPARAM list) {
    const char* next = reinterpret_cast<const char*>(list);
    if (resourceInstance != 0 || !next || *next == '\0') return -1;
    const LRESULT first = static_cast<LRESULT>(state.m_strings.size());
    while (*next != '\0') {
        state.m_strings.emplace_back(next);
        // Moves past the text just copied and its terminating zero.
        next += state.m_strings.back().size() + 1;
    }
    return first;
}

// Counts images only; no pixels are kept. Returns the index of the first new image: with 15
// standard images already added, adding 3 of the caller's own returns 15 and leaves 18.
LRESULT AddImages(CToolbarState& state, WPARAM count, LPARAM bitmap) {
    const auto* add = reinterpret_cast<const TBADDBITMAP*>(bitmap);
    if (!add) return -1;
    int added = 0;
    if (add->hInst == HINST_COMMCTRL) {
        if (add->nID != IDB_STD_SMALL_COLOR && add->nID != IDB_STD_LARGE_COLOR) return -1;
        added = kStandardImageCount;
    } else {
        added = AsInt(count);
        if (added <= 0 || added > 0xFFFF) return -1;
    }
    const LRESULT first = state.m_imageCount;
    state.m_imageCount += added;
    return first;
}

LRESULT AddButtons(CToolbarState& state, WPARAM count, LPARAM buttons) {
    const auto* add = reinterpret_cast<const TBBUTTON*>(buttons);
    // Zero buttons succeed before the pointer is checked, so a null array is accepted here.
    if (count == 0) return 1;
    // Written as a subtraction so the sum cannot overflow: with 65530 buttons, at most 5 more fit.
    if (!add || count > kMaxButtons - state.m_buttons.size()) return 0;
    state.m_buttons.insert(state.m_buttons.end(), add, add + count);
    return 1;
}

// TB_ENABLEBUTTON and its kin: set or clear one state bit of a button.
LRESULT SetStateBit(CToolbarState& state, WPARAM command, BYTE bit, LPARAM on) {
    TBBUTTON* button = state.ButtonOfCommand(AsInt(command));
    if (!button) return 0;
    // Only the low word of lParam decides between setting and clearing the bit.
    if (LOWORD(on)) {
        button->fsState |= bit;
    } else {
        button->fsState &= static_cast<BYTE>(~bit);
    }
    return 1;
}

LRESULT TestStateBit(CToolbarState& state, WPARAM command, BYTE bit) {
    TBBUTTON* button = state.ButtonOfCommand(AsInt(command));
    return button && (button->fsState & bit) ? 1 : 0;
}

// Returns the notify window, caching the parent the first time no window is recorded yet.
HWND NotifyWindowOf(HWND toolbar, CToolbarState& state) {
    if (!state.m_notifyWindow) state.m_notifyWindow = GetParent(toolbar);
    return *state.m_notifyWindow;
}

void MouseDown(CToolbarState& state, LPARAM point) {
    // Any press drops earlier tracking, so a press on empty space or a disabled button tracks
    // nothing.
    state.m_trackedCommand.reset();
    const int command = state.CommandAt(GET_X_LPARAM(point), GET_Y_LPARAM(point));
    if (command < 0) return;
    state.m_trackedCommand = command;
    state.ButtonOfCommand(command)->fsState |= TBSTATE_PRESSED;
}

// Ends a press. The command, when the release is over the pressed button,
// is sent last: its handler may do anything to the toolbar.
void MouseUp(HWND toolbar, CToolbarState& state, LPARAM point) {
    if (!state.m_trackedCommand) return;
    const int command = *state.m_trackedCommand;
    state.m_trackedCommand.reset();
    // Looks the button up again because it may have been deleted or moved between press and
    // release.
    TBBUTTON* button = state.ButtonOfCommand(command);
    if (!button) return;
    // The pressed look is cleared even when the release lands elsewhere, which cancels the click.
    button->fsState &= static_cast<BYTE>(~TBSTATE_PRESSED);
    if (state.CommandAt(GET_X_LPARAM(point), GET_Y_LPARAM(point)) != command) return;
    // The checked state flips before WM_COMMAND, so the handler already sees the new state.
    if (button->fsStyle & BTNS_CHECK) button->fsState ^= TBSTATE_CHECKED;
    SendMessage(NotifyWindowOf(toolbar, state), WM_COMMAND,
                MAKEWPARAM(static_cast<WORD>(command), BN_CLICKED),
                reinterpret_cast<LPARAM>(toolbar));
}

}  // namespace

LRESULT ToolbarControlProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    // The shared_ptr copy keeps the state alive even if a handler called from here destroys the
    // window. A window without toolbar state gets default processing only.
    std::shared_ptr<CToolbarState> held = ControlStateOf<CToolbarState>(window);
    if (!held) return DefWindowProc(window, message, wParam, lParam);
    CToolbarState& state = *held;
    switch (message) {
        case WM_NCCREATE: {
            const auto* create = reinterpret_cast<const CREATESTRUCT*>(lParam);
            if (create) state.m_notifyWindow = create->hwndParent;
            return DefWindowProc(window, message, wParam, lParam);
        }
        case TB_BUTTONSTRUCTSIZE:
            // Only recorded; AddButtons always reads records of this layer's TBBUTTON layout.
            state.m_buttonStructSize = wParam;
            return 0;
        case TB_SETMAXTEXTROWS:
            if (AsInt(wParam) < 0) return 0;
            state.m_maxTextRows = AsInt(wParam);
            return 1;
        case TB_GETTEXTROWS:
            return state.m_maxTextRows;
        case TB_SETEXTENDEDSTYLE: {
            const DWORD old = state.m_extendedStyle;
            state.m_extendedStyle = static_cast<DWORD>(lParam);
            return static_cast<LRESULT>(old);
        }
        case TB_GETEXTENDEDSTYLE:
            return static_cast<LRESULT>(state.m_extendedStyle);
        case TB_SETINDENT:
            state.m_indent = AsInt(wParam);
            return 1;
        case TB_ADDSTRINGA:
            return AddStrings(state, wParam, lParam);
        case TB_GETSTRINGA: {
            // HIWORD of wParam is the string index and LOWORD is the buffer size; a null buffer
            // asks only for the length.
            const size_t index = HIWORD(wParam);
            if (index >= state.m_strings.size()) return -1;
            const std::string& text = state.m_strings[index];
            if (!lParam) return static_cast<LRESULT>(text.size());
            return CopyTextToBuffer(text, LOWORD(wParam), reinterpret_cast<char*>(lParam));
        }
        case TB_ADDBITMAP:
            return AddImages(state, wParam, lParam);
        case TB_ADDBUTTONSA:
            return AddButtons(state, wParam, lParam);
        case TB_DELETEBUTTON:
            // wParam is a button index here, not a command identifier.
            if (wParam >= state.m_buttons.size()) return 0;
            state.m_buttons.erase(state.m_buttons.begin() + static_cast<ptrdiff_t>(wParam));
            return 1;
        case TB_BUTTONCOUNT:
            return static_cast<LRESULT>(state.m_buttons.size());
        case TB_GETBUTTON: {
            auto* out = reinterpret_cast<TBBUTTON*>(lParam);
            if (!out || wParam >= state.m_buttons.size()) return 0;
            *out = state.m_buttons[wParam];
            return 1;
        }
        case TB_COMMANDTOINDEX:
            return state.IndexOfCommand(AsInt(wParam));
        case TB_GETITEMRECT: {
            auto* out = reinterpret_cast<RECT*>(lParam);
            // wParam is an index; hidden buttons and indexes out of range answer 0.
            return out && state.ItemRect(wParam, out) ? 1 : 0;
        }
        case TB_SETPARENT: {
            // Resolves the default first, so the first TB_SETPARENT still returns the creation
            // parent.
            const HWND old = NotifyWindowOf(window, state);
            state.m_notifyWindow = reinterpret_cast<HWND>(wParam);
            return reinterpret_cast<LRESULT>(old);
        }
        case TB_ENABLEBUTTON:
            return SetStateBit(state, wParam, TBSTATE_ENABLED, lParam);
        case TB_CHECKBUTTON:
            return SetStateBit(state, wParam, TBSTATE_CHECKED, lParam);
        case TB_PRESSBUTTON:
            return SetStateBit(state, wParam, TBSTATE_PRESSED, lParam);
        case TB_HIDEBUTTON:
            return SetStateBit(state, wParam, TBSTATE_HIDDEN, lParam);
        case TB_ISBUTTONENABLED:
            return TestStateBit(state, wParam, TBSTATE_ENABLED);
        case TB_ISBUTTONCHECKED:
            return TestStateBit(state, wParam, TBSTATE_CHECKED);
        case TB_ISBUTTONPRESSED:
            return TestStateBit(state, wParam, TBSTATE_PRESSED);
        case TB_ISBUTTONHIDDEN:
            return TestStateBit(state, wParam, TBSTATE_HIDDEN);
        case TB_SETSTATE: {
            TBBUTTON* button = state.ButtonOfCommand(AsInt(wParam));
            if (!button) return 0;
            // Replaces every state bit at once with the low byte of lParam.
            button->fsState = static_cast<BYTE>(LOWORD(lParam));
            return 1;
        }
        case TB_GETSTATE: {
            TBBUTTON* button = state.ButtonOfCommand(AsInt(wParam));
            // Answers -1 when no button has that command, which no byte state can equal.
            return button ? button->fsState : -1;
        }
        case WM_LBUTTONDOWN:
            MouseDown(state, lParam);
            return 0;
        case WM_LBUTTONUP:
            MouseUp(window, state, lParam);
            return 0;
        default:
            return DefWindowProc(window, message, wParam, lParam);
    }
}

BOOL ClickToolbarButton(HWND toolbar, int commandId) {
    // Only a window with toolbar state answers; others keep no state of this kind.
    std::shared_ptr<CToolbarState> state;
    {
        CWindowSystem& system = CWindowSystem::Instance();
        // The lock is held only to find the window's record; it is released before any message is
        // sent, since procedures may take the lock themselves.
        std::lock_guard<std::mutex> lock(system.m_lock);
        CWindowRecord* record = system.FindWindowLocked(toolbar);
        if (!record) return 0;
        // The cast yields null for any control state that is not a toolbar's.
        state = std::dynamic_pointer_cast<CToolbarState>(record->control);
    }
    RECT rect;
    const int index = state ? state->IndexOfCommand(commandId) : -1;
    if (index < 0 || !state->ItemRect(static_cast<size_t>(index), &rect)) return 0;
    // Example: the rect {36, 0, 60, 22} gives the point (48, 11).
    const LPARAM middle = MAKELPARAM(static_cast<WORD>((rect.left + rect.right) / 2),
                                     static_cast<WORD>((rect.top + rect.bottom) / 2));
    // Sends the same two messages as a real click, so the command comes from MouseUp and only an
    // enabled button sends one.
    SendMessage(toolbar, WM_LBUTTONDOWN, MK_LBUTTON, middle);
    SendMessage(toolbar, WM_LBUTTONUP, 0, middle);
    return 1;
}
