// The single-line edit control: the window text with a selection, edited by
// characters, keys and replacement, with change and focus notifications.
#include <algorithm>
#include <cstring>
#include <string>

#include "platform/window/builtin_controls.h"
#include "platform/window/edit_control.h"
#include "platform/window/message_queue.h"
#include "platform/window/window.h"
#include "platform/window/window_system.h"

namespace {

// Selection state of one edit window. Positions are byte offsets into the window text and may lie
// past its current end, so every reader clamps them through Low and High.
class CEditState : public CControlState {
public:
    size_t m_anchor = 0;  // where the selection started
    size_t m_caret = 0;   // where it ends; the insertion point

    // Example: anchor 7 and caret 2 on a text of length 5 give Low 2 and High 5.
    size_t Low(size_t length) const { return std::min({m_anchor, m_caret, length}); }
    size_t High(size_t length) const { return std::min(std::max(m_anchor, m_caret), length); }
    // Collapses the selection to a single point.
    void PlaceCaret(size_t position) { m_anchor = m_caret = position; }
};

// Sends a notification to the parent. Callers send it last: its handler may
// change the edit's text and selection or destroy it.
void Notify(HWND edit, WORD code) {
    // An edit without a parent sends nothing.
    const HWND parent = GetParent(edit);
    if (!parent) return;
    // The control id, cut to 16 bits, goes in the low word and the notification code in the high
    // word.
    const WORD id = LOWORD(static_cast<uintptr_t>(GetWindowLongPtr(edit, GWLP_ID)));
    SendMessage(parent, WM_COMMAND, MAKEWPARAM(id, code), reinterpret_cast<LPARAM>(edit));
}

// Replaces the characters from..to (clamped to the text) with insert and puts
// the caret after the insertion. Returns whether the text changed.
bool ReplaceRange(HWND edit, CEditState& state, size_t from, size_t to, const std::string& insert) {
    const std::string text = WindowTextOf(edit);
    from = std::min(from, text.size());
    // The clamp keeps to at least from, so to - from never underflows: "abc" with from 1, to 9 and
    // an empty insert becomes "a".
    to = std::clamp(to, from, text.size());
    std::string updated = text;
    updated.replace(from, to - from, insert);
    // The caret moves even when the text ends up the same.
    state.PlaceCaret(from + insert.size());
    // Replacing a character with itself counts as no change, so no EN_CHANGE follows.
    if (updated == text) return false;
    StoreWindowText(edit, std::move(updated));
    return true;
}

bool ReplaceSelection(HWND edit, CEditState& state, const std::string& insert) {
    const size_t length = WindowTextOf(edit).size();
    return ReplaceRange(edit, state, state.Low(length), state.High(length), insert);
}

// Backspace, Delete and the caret keys. Returns whether the text changed.
bool EditByKey(HWND edit, CEditState& state, WPARAM key) {
    const size_t length = WindowTextOf(edit).size();
    const size_t low = state.Low(length), high = state.High(length);
    const bool selected = low != high;
    switch (key) {
        case VK_BACK:
            if (selected) return ReplaceRange(edit, state, low, high, "");
            // Backspace at position 0 with no selection does nothing; otherwise it removes the
            // byte before the caret, and the caret lands where that byte stood.
            return low > 0 && ReplaceRange(edit, state, low - 1, low, "");
        case VK_DELETE:
            if (selected) return ReplaceRange(edit, state, low, high, "");
            return low < length && ReplaceRange(edit, state, low, low + 1, "");
        case VK_LEFT:
            // With a selection, Left and Right collapse it to its low or high end and move no
            // further.
            state.PlaceCaret(selected ? low : (low > 0 ? low - 1 : 0));
            return false;
        case VK_RIGHT:
            state.PlaceCaret(selected ? high : std::min(high + 1, length));
            return false;
        case VK_HOME:
            state.PlaceCaret(0);
            return false;
        case VK_END:
            state.PlaceCaret(length);
            return false;
        default:
            return false;
    }
}

// A selection position of EM_SETSEL: a 32-bit signed number; negative or past
// the text means the end of the text.
size_t SelectionPosition(uintptr_t value, size_t length) {
    // Only the low 32 bits count, so 0xFFFFFFFF reads as −1 and means the end of the text.
    const int32_t position = static_cast<int32_t>(static_cast<uint32_t>(value));
    if (position < 0 || static_cast<size_t>(position) > length) return length;
    return static_cast<size_t>(position);
}

LRESULT GetSelection(HWND edit, const CEditState& state, WPARAM lowOut, LPARAM highOut) {
    const size_t length = WindowTextOf(edit).size();
    const size_t low = state.Low(length), high = state.High(length);
    if (auto* out = reinterpret_cast<DWORD*>(lowOut)) *out = static_cast<DWORD>(low);
    if (auto* out = reinterpret_cast<DWORD*>(highOut)) *out = static_cast<DWORD>(high);
    // Low never exceeds High, so testing High alone tells whether both fit 16 bits. The DWORD
    // outputs are written before this test, so they hold the full values even when the answer is
    // −1.
    if (high > 0xFFFF) return -1;
    return MAKELRESULT(static_cast<WORD>(low), static_cast<WORD>(high));
}

void SetSelection(HWND edit, CEditState& state, WPARAM start, LPARAM end) {
    const size_t length = WindowTextOf(edit).size();
    if (static_cast<int32_t>(static_cast<uint32_t>(start)) == -1) {
        // The anchor also moves to the caret, so the selection collapses; a caret past a shortened
        // text is pulled back to its end.
        state.PlaceCaret(std::min(state.m_caret, length));
        return;
    }
    state.m_anchor = SelectionPosition(start, length);
    // The anchor takes start and the caret takes end, so the caret may lie before the anchor.
    state.m_caret = SelectionPosition(static_cast<uintptr_t>(end), length);
}

// EM_GETLINE: the buffer's first WORD says how many characters fit.
LRESULT GetLine(HWND edit, LPARAM bufferParam) {
    auto* buffer = reinterpret_cast<char*>(bufferParam);
    if (!buffer) return 0;
    WORD room;
    // memcpy reads the count because the buffer need not be aligned for a WORD; the copied text
    // then overwrites that count.
    std::memcpy(&room, buffer, sizeof room);
    const std::string text = WindowTextOf(edit);
    const size_t count = std::min<size_t>(text.size(), room);
    std::memcpy(buffer, text.data(), count);
    return static_cast<LRESULT>(count);
}

bool IsTypedCharacter(WPARAM character) {
    // Control characters, DEL and values above one byte are rejected; 0x80..0xFF are inserted as a
    // single byte.
    return character >= 0x20 && character <= 0xFF && character != 0x7F;
}

}  // namespace

LRESULT EditControlProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    // The shared pointer keeps the state alive for the whole call, even if a notification handler
    // destroys the window. A window without edit state gets default handling.
    std::shared_ptr<CEditState> held = ControlStateOf<CEditState>(window);
    if (!held) return DefWindowProc(window, message, wParam, lParam);
    CEditState& state = *held;
    switch (message) {
        case WM_SETTEXT: {
            // The text is stored and the caret moved before EN_CHANGE goes out, so a handler sees
            // the new text and may change it again.
            const LRESULT stored = DefWindowProc(window, message, wParam, lParam);
            state.PlaceCaret(0);
            Notify(window, EN_CHANGE);
            return stored;
        }
        case WM_CHAR: {
            if (IsTypedCharacter(wParam) &&
                ReplaceSelection(window, state, std::string(1, static_cast<char>(wParam)))) {
                Notify(window, EN_CHANGE);
            }
            return 0;
        }
        case WM_KEYDOWN:
            if (EditByKey(window, state, wParam)) Notify(window, EN_CHANGE);
            return 0;
        case EM_REPLACESEL: {
            const char* text = reinterpret_cast<const char*>(lParam);
            if (ReplaceSelection(window, state, text ? text : "")) Notify(window, EN_CHANGE);
            return 0;
        }
        case EM_GETSEL:
            return GetSelection(window, state, wParam, lParam);
        case EM_SETSEL:
            SetSelection(window, state, wParam, lParam);
            return 0;
        case EM_LINELENGTH: {
            const size_t length = WindowTextOf(window).size();
            if (static_cast<int32_t>(static_cast<uint32_t>(wParam)) != -1) {
                return static_cast<LRESULT>(length);
            }
            // With −1 the selected characters are left out: a text of 10 with 3 selected gives 7.
            // Any other wParam answers the whole length, since the text is a single line.
            return static_cast<LRESULT>(length - (state.High(length) - state.Low(length)));
        }
        case EM_GETLINE:
            return GetLine(window, lParam);
        case WM_SETFOCUS:
            Notify(window, EN_SETFOCUS);
            return 0;
        case WM_KILLFOCUS:
            Notify(window, EN_KILLFOCUS);
            return 0;
        default:
            return DefWindowProc(window, message, wParam, lParam);
    }
}
