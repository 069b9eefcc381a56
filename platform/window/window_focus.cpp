// Keyboard focus: one focus window per thread, moved with WM_KILLFOCUS and
// WM_SETFOCUS.
#include "platform/window/message_queue.h"
#include "platform/window/window.h"
#include "platform/window/window_messages.h"
#include "platform/window/window_system.h"

HWND SetFocus(HWND window) {
    HWND old = nullptr;
    {
        CWindowSystem& system = CWindowSystem::Instance();
        std::lock_guard<std::mutex> lock(system.m_lock);
        if (window) {
            CWindowRecord* record = system.FindWindowLocked(window);
            // Windows being destroyed and windows of other threads are refused before the focus
            // changes.
            if (!record || record->destroying || record->owner != std::this_thread::get_id()) {
                return nullptr;
            }
        }
        CThreadInput& input = system.OwnInputLocked();
        old = input.focus;
        if (old == window) return old;
        // The focus is recorded before any message is sent, so GetFocus already reports the new
        // window inside the old window's WM_KILLFOCUS handler.
        input.focus = window;
    }
    // The messages go out after the lock is released, because the handlers may call SetFocus
    // again.
    if (old) SendMessage(old, WM_KILLFOCUS, reinterpret_cast<WPARAM>(window), 0);
    // The old window's handler may have moved the focus on already.
    if (window && GetFocus() == window) {
        SendMessage(window, WM_SETFOCUS, reinterpret_cast<WPARAM>(old), 0);
    }
    return old;
}

HWND GetFocus() {
    CWindowSystem& system = CWindowSystem::Instance();
    std::lock_guard<std::mutex> lock(system.m_lock);
    // Only looks the thread's record up; a thread with no input record has no focus.
    CThreadInput* input = system.FindInputLocked(std::this_thread::get_id());
    return input ? input->focus : nullptr;
}
