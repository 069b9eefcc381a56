// Window creation and destruction: the record's birth, the creation messages,
// the order of WM_DESTROY and WM_NCDESTROY over a tree of windows, and the
// removal of everything that belongs to a destroyed window.
#include <algorithm>

#include "platform/window/message_queue.h"
#include "platform/window/window.h"
#include "platform/window/window_messages.h"
#include "platform/window/window_system.h"

namespace {

// Takes a destroyed window out of the tables with its timers, queued messages
// and focus. Its control state is released after the lock.
void RemoveWindow(HWND window) {
    std::shared_ptr<CControlState> control;
    CWindowSystem& system = CWindowSystem::Instance();
    std::lock_guard<std::mutex> lock(system.m_lock);
    auto found = system.m_windows.find(reinterpret_cast<uintptr_t>(window));
    if (found == system.m_windows.end()) return;
    control = std::move(found->second.control);
    system.m_windows.erase(found);
    std::erase_if(system.m_timers, [&](const CWindowTimer& t) { return t.window == window; });
    for (auto& [thread, input] : system.m_threads) {
        std::erase_if(input.posted, [&](const MSG& m) { return m.hwnd == window; });
        if (input.focus == window) input.focus = nullptr;
    }
}

void StopTimersOf(HWND window) {
    CWindowSystem& system = CWindowSystem::Instance();
    std::lock_guard<std::mutex> lock(system.m_lock);
    std::erase_if(system.m_timers, [&](const CWindowTimer& t) { return t.window == window; });
}

// The first child of parent that is not yet being destroyed, now marked as
// being destroyed; nullptr when there is none.
HWND ClaimNextChild(HWND parent) {
    CWindowSystem& system = CWindowSystem::Instance();
    std::lock_guard<std::mutex> lock(system.m_lock);
    for (auto& [value, record] : system.m_windows) {
        if (record.parent == parent && !record.destroying) {
            record.destroying = true;
            return record.handle;
        }
    }
    return nullptr;
}

// REQUIRES: window is marked as being destroyed (by its caller).
void DestroyMarkedWindow(HWND window) {
    StopTimersOf(window);
    SendMessage(window, WM_DESTROY, 0, 0);
    // Children made while the window handled WM_DESTROY are found here too.
    while (HWND child = ClaimNextChild(window)) DestroyMarkedWindow(child);
    SendMessage(window, WM_NCDESTROY, 0, 0);
    RemoveWindow(window);
}

}  // namespace

HWND CreateWindowEx(DWORD exStyle, LPCSTR className, LPCSTR windowName, DWORD style, int x, int y,
                    int width, int height, HWND parent, HMENU menuOrId, HINSTANCE instance,
                    LPVOID createParam) {
    width = std::max(width, 0);
    height = std::max(height, 0);
    HWND window = nullptr;
    {
        CWindowSystem& system = CWindowSystem::Instance();
        std::lock_guard<std::mutex> lock(system.m_lock);
        std::shared_ptr<const CWindowClass> windowClass = system.FindClassLocked(className);
        if (!windowClass) return nullptr;
        if (parent) {
            CWindowRecord* parentRecord = system.FindWindowLocked(parent);
            if (!parentRecord || parentRecord->destroying) return nullptr;
        } else if (style & WS_CHILD) {
            return nullptr;
        }
        system.OwnInputLocked();  // the window's messages and timers need the queue
        window = system.NextHandleLocked();
        CWindowRecord& record = system.m_windows[reinterpret_cast<uintptr_t>(window)];
        record.handle = window;
        record.windowClass = windowClass;
        record.procedure = windowClass->procedure;
        record.style = style;
        record.exStyle = exStyle;
        record.id = reinterpret_cast<LONG_PTR>(menuOrId);
        record.instance = instance;
        record.parent = parent;
        record.rect = RECT{x, y, x + width, y + height};
        record.extraBytes.assign(static_cast<size_t>(windowClass->windowExtraBytes), 0);
        record.owner = std::this_thread::get_id();
    }

    CREATESTRUCT create{createParam, instance, menuOrId, parent, height, width, y, x,
                        static_cast<LONG>(style), windowName, className, exStyle};
    if (!SendMessage(window, WM_NCCREATE, 0, reinterpret_cast<LPARAM>(&create))) {
        // The window never came to life: only the counterpart of WM_NCCREATE.
        SendMessage(window, WM_NCDESTROY, 0, 0);
        RemoveWindow(window);
        return nullptr;
    }
    if (SendMessage(window, WM_CREATE, 0, reinterpret_cast<LPARAM>(&create)) == -1) {
        DestroyWindow(window);
        return nullptr;
    }
    if (!IsWindow(window)) return nullptr;  // destroyed while being created
    SendMessage(window, WM_SIZE, SIZE_RESTORED,
                MAKELPARAM(static_cast<WORD>(width), static_cast<WORD>(height)));
    return IsWindow(window) ? window : nullptr;
}

BOOL DestroyWindow(HWND window) {
    {
        CWindowSystem& system = CWindowSystem::Instance();
        std::lock_guard<std::mutex> lock(system.m_lock);
        CWindowRecord* record = system.FindWindowLocked(window);
        if (!record || record->destroying || record->owner != std::this_thread::get_id()) return 0;
        record->destroying = true;
    }
    DestroyMarkedWindow(window);
    return 1;
}

BOOL IsWindow(HWND window) {
    CWindowSystem& system = CWindowSystem::Instance();
    std::lock_guard<std::mutex> lock(system.m_lock);
    return system.FindWindowLocked(window) ? 1 : 0;
}
