// Window properties: parents, rectangles, visibility, window longs and text.
#include <algorithm>
#include <cstring>

#include "platform/window/message_queue.h"
#include "platform/window/window.h"
#include "platform/window/window_messages.h"
#include "platform/window/window_system.h"

namespace {

// A null wanted name matches any name. Otherwise the lengths must be equal and the characters
// compared one by one, folding only ASCII 'A'..'Z' when ignoreCase is set, so "Edit" matches
// "EDIT" only with ignoreCase.
bool NameMatches(LPCSTR wanted, const std::string& actual, bool ignoreCase) {
    if (!wanted) return true;
    if (std::strlen(wanted) != actual.size()) return false;
    for (size_t i = 0; i < actual.size(); ++i) {
        char a = wanted[i], b = actual[i];
        if (ignoreCase) {
            if (a >= 'A' && a <= 'Z') a = static_cast<char>(a - 'A' + 'a');
            if (b >= 'A' && b <= 'Z') b = static_cast<char>(b - 'A' + 'a');
        }
        if (a != b) return false;
    }
    return true;
}

}  // namespace

// A record keeps its parent link after the parent is destroyed, so the parent is checked again and
// a stale link reads as no parent.
HWND GetParent(HWND window) {
    CWindowSystem& system = CWindowSystem::Instance();
    std::lock_guard<std::mutex> lock(system.m_lock);
    CWindowRecord* record = system.FindWindowLocked(window);
    if (!record || !system.FindWindowLocked(record->parent)) return nullptr;
    return record->parent;
}

// Refuses a parent that is being destroyed, and any move that would put the window under itself or
// its own descendant, which keeps parent chains free of cycles. A null newParent makes the window
// top-level. The old parent is returned only while it still exists.
HWND SetParent(HWND window, HWND newParent) {
    CWindowSystem& system = CWindowSystem::Instance();
    std::lock_guard<std::mutex> lock(system.m_lock);
    CWindowRecord* record = system.FindWindowLocked(window);
    if (!record) return nullptr;
    if (newParent) {
        CWindowRecord* parentRecord = system.FindWindowLocked(newParent);
        if (!parentRecord || parentRecord->destroying) return nullptr;
        if (system.IsSameOrDescendantLocked(newParent, window)) return nullptr;
    }
    HWND old = record->parent;
    record->parent = newParent;
    return system.FindWindowLocked(old) ? old : nullptr;
}

// Handles only grow, so the map's order is creation order, and childAfter resumes the scan just
// past it; an unknown childAfter ends the search. A null parent matches only top-level windows.
HWND FindWindowEx(HWND parent, HWND childAfter, LPCSTR className, LPCSTR windowName) {
    CWindowSystem& system = CWindowSystem::Instance();
    std::lock_guard<std::mutex> lock(system.m_lock);
    if (parent && !system.FindWindowLocked(parent)) return nullptr;
    auto next = system.m_windows.begin();
    if (childAfter) {
        next = system.m_windows.find(reinterpret_cast<uintptr_t>(childAfter));
        if (next == system.m_windows.end()) return nullptr;
        ++next;
    }
    for (; next != system.m_windows.end(); ++next) {
        const CWindowRecord& record = next->second;
        // Class names compare without case and window text with case, so a null className or
        // windowName leaves that test out.
        if (record.parent == parent && NameMatches(className, record.windowClass->name, true) &&
            NameMatches(windowName, record.text, false)) {
            return record.handle;
        }
    }
    return nullptr;
}

// The client area starts at 0,0 and has the record's size, so a rect of {10,20,110,70} gives
// {0,0,100,50}.
BOOL GetClientRect(HWND window, RECT* rect) {
    if (!rect) return 0;
    CWindowSystem& system = CWindowSystem::Instance();
    std::lock_guard<std::mutex> lock(system.m_lock);
    CWindowRecord* record = system.FindWindowLocked(window);
    if (!record) return 0;
    *rect = RECT{0, 0, record->rect.right - record->rect.left,
                 record->rect.bottom - record->rect.top};
    return 1;
}

// Each record's rect is relative to its parent, so every ancestor's left/top is added. A child at
// {5,5,25,15} under a top-level parent at {100,50,300,250} gives {105,55,125,65}.
BOOL GetWindowRect(HWND window, RECT* rect) {
    if (!rect) return 0;
    CWindowSystem& system = CWindowSystem::Instance();
    std::lock_guard<std::mutex> lock(system.m_lock);
    CWindowRecord* record = system.FindWindowLocked(window);
    if (!record) return 0;
    RECT result = record->rect;
    // Parent links never form a cycle; the bound only guards the walk.
    CWindowRecord* parent = system.FindWindowLocked(record->parent);
    for (size_t steps = 0; parent && steps < system.m_windows.size(); ++steps) {
        result.left += parent->rect.left;
        result.right += parent->rect.left;
        result.top += parent->rect.top;
        result.bottom += parent->rect.top;
        parent = system.FindWindowLocked(parent->parent);
    }
    *rect = result;
    return 1;
}

// Negative sizes become 0. WM_SIZE is sent only when the size changed, and only after the lock is
// released, since the window procedure may call back into the layer; a move alone sends nothing.
BOOL MoveWindow(HWND window, int x, int y, int width, int height, BOOL repaint) {
    width = std::max(width, 0);
    height = std::max(height, 0);
    bool sizeChanged = false;
    {
        CWindowSystem& system = CWindowSystem::Instance();
        std::lock_guard<std::mutex> lock(system.m_lock);
        CWindowRecord* record = system.FindWindowLocked(window);
        if (!record) return 0;
        const RECT old = record->rect;
        sizeChanged = old.right - old.left != width || old.bottom - old.top != height;
        record->rect = RECT{x, y, x + width, y + height};
    }
    if (sizeChanged) {
        SendMessage(window, WM_SIZE, SIZE_RESTORED,
                    MAKELPARAM(static_cast<WORD>(width), static_cast<WORD>(height)));
    }
    return 1;
}

// Every command other than SW_HIDE shows the window. No message is sent, and the result is the
// visibility before the call.
BOOL ShowWindow(HWND window, int command) {
    CWindowSystem& system = CWindowSystem::Instance();
    std::lock_guard<std::mutex> lock(system.m_lock);
    CWindowRecord* record = system.FindWindowLocked(window);
    if (!record) return 0;
    const BOOL wasVisible = (record->style & WS_VISIBLE) ? 1 : 0;
    if (command == SW_HIDE) {
        record->style &= ~WS_VISIBLE;
    } else {
        record->style |= WS_VISIBLE;
    }
    return wasVisible;
}

// Only the window's own WS_VISIBLE bit is read; a hidden ancestor does not make it invisible.
BOOL IsWindowVisible(HWND window) {
    CWindowSystem& system = CWindowSystem::Instance();
    std::lock_guard<std::mutex> lock(system.m_lock);
    CWindowRecord* record = system.FindWindowLocked(window);
    return record && (record->style & WS_VISIBLE) ? 1 : 0;
}

// Negative indexes name record fields. Indexes from 0 read sizeof(LONG_PTR) bytes at that byte
// offset of the extra bytes, and the whole value must fit: with 16 extra bytes and an 8-byte
// LONG_PTR, index 8 reads but index 9 gives 0.
LONG_PTR GetWindowLongPtr(HWND window, int index) {
    CWindowSystem& system = CWindowSystem::Instance();
    std::lock_guard<std::mutex> lock(system.m_lock);
    CWindowRecord* record = system.FindWindowLocked(window);
    if (!record) return 0;
    switch (index) {
        case GWLP_WNDPROC:
            return reinterpret_cast<LONG_PTR>(record->procedure);
        case GWLP_HINSTANCE:
            return reinterpret_cast<LONG_PTR>(record->instance);
        case GWLP_ID:
            return record->id;
        case GWL_STYLE:
            return static_cast<LONG_PTR>(record->style);
        case GWL_EXSTYLE:
            return static_cast<LONG_PTR>(record->exStyle);
        case GWLP_USERDATA:
            return record->userData;
        default:
            break;
    }
    if (index < 0 || static_cast<size_t>(index) + sizeof(LONG_PTR) > record->extraBytes.size()) {
        return 0;
    }
    LONG_PTR value;
    // memcpy allows any byte offset, aligned or not.
    std::memcpy(&value, record->extraBytes.data() + index, sizeof value);
    return value;
}

LONG_PTR SetWindowLongPtr(HWND window, int index, LONG_PTR value) {
    CWindowSystem& system = CWindowSystem::Instance();
    std::lock_guard<std::mutex> lock(system.m_lock);
    CWindowRecord* record = system.FindWindowLocked(window);
    if (!record) return 0;
    LONG_PTR old = 0;
    switch (index) {
        case GWLP_WNDPROC:
            // A null procedure is refused, keeping the old one and returning 0.
            if (value == 0) return 0;
            old = reinterpret_cast<LONG_PTR>(record->procedure);
            record->procedure = reinterpret_cast<WNDPROC>(value);
            return old;
        case GWLP_HINSTANCE:
            old = reinterpret_cast<LONG_PTR>(record->instance);
            record->instance = reinterpret_cast<HINSTANCE>(value);
            return old;
        case GWLP_ID:
            old = record->id;
            record->id = value;
            return old;
        case GWL_STYLE:
            old = static_cast<LONG_PTR>(record->style);
            record->style = static_cast<DWORD>(value);
            return old;
        case GWL_EXSTYLE:
            old = static_cast<LONG_PTR>(record->exStyle);
            record->exStyle = static_cast<DWORD>(value);
            return old;
        case GWLP_USERDATA:
            old = record->userData;
            record->userData = value;
            return old;
        default:
            break;
    }
    if (index < 0 || static_cast<size_t>(index) + sizeof(LONG_PTR) > record->extraBytes.size()) {
        return 0;
    }
    std::memcpy(&old, record->extraBytes.data() + index, sizeof old);
    std::memcpy(record->extraBytes.data() + index, &value, sizeof value);
    return old;
}

// The text goes through WM_SETTEXT, so the window procedure decides what is stored and the result
// is its answer.
BOOL SetWindowText(HWND window, LPCSTR text) {
    return SendMessage(window, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text)) ? 1 : 0;
}

// size counts the terminating zero; WM_GETTEXT answers with the characters copied.
int GetWindowText(HWND window, LPSTR buffer, int size) {
    if (!buffer || size <= 0) return 0;
    return static_cast<int>(SendMessage(window, WM_GETTEXT, static_cast<WPARAM>(size),
                                        reinterpret_cast<LPARAM>(buffer)));
}

int GetWindowTextLength(HWND window) {
    return static_cast<int>(SendMessage(window, WM_GETTEXTLENGTH, 0, 0));
}
