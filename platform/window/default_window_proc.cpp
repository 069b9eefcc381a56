// The default window procedure and the call through a saved procedure.
#include "platform/window/window.h"
#include "platform/window/window_messages.h"
#include "platform/window/window_system.h"

// Handles the text and font messages every window has and answers 0 for any message it does not
// know; the edit control passes its unhandled messages here.
LRESULT DefWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case WM_NCCREATE: {
            const auto* create = reinterpret_cast<const CREATESTRUCT*>(lParam);
            // A create record without a name leaves the window text as it is; the answer is 1
            // either way.
            if (create && create->lpszName) StoreWindowText(window, create->lpszName);
            return 1;
        }
        case WM_SETTEXT: {
            const char* text = reinterpret_cast<const char*>(lParam);
            // A null text is stored as empty; the answer is 1 only when StoreWindowText succeeds.
            return StoreWindowText(window, text ? text : "") ? 1 : 0;
        }
        case WM_GETTEXT:
            // wParam gives the size of the buffer that lParam points at.
            return CopyTextToBuffer(WindowTextOf(window), wParam, reinterpret_cast<char*>(lParam));
        case WM_GETTEXTLENGTH:
            return static_cast<LRESULT>(WindowTextOf(window).size());
        case WM_SETFONT: {
            CWindowSystem& system = CWindowSystem::Instance();
            // The font lives in the shared window record, so reading and writing it take the
            // system lock; an unknown window is ignored.
            std::lock_guard<std::mutex> lock(system.m_lock);
            if (CWindowRecord* record = system.FindWindowLocked(window)) {
                record->font = reinterpret_cast<HFONT>(wParam);
            }
            return 0;
        }
        case WM_GETFONT: {
            CWindowSystem& system = CWindowSystem::Instance();
            std::lock_guard<std::mutex> lock(system.m_lock);
            CWindowRecord* record = system.FindWindowLocked(window);
            return record ? reinterpret_cast<LRESULT>(record->font) : 0;
        }
        case WM_CLOSE:
            // Closing destroys the window directly.
            DestroyWindow(window);
            return 0;
        default:
            return 0;
    }
}

LRESULT CallWindowProc(WNDPROC procedure, HWND window, UINT message, WPARAM wParam,
                       LPARAM lParam) {
    // A null procedure answers 0 instead of being called.
    return procedure ? procedure(window, message, wParam, lParam) : 0;
}
