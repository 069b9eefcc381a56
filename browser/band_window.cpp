// The band window: its private class, creation and re-parenting.
#include "browser/band_window.h"

#include <mutex>
#include <string>

namespace {

// Order (docs/locking.md): an outer lock, taken with no other lock held; the
// window layer's lock is taken under it, to look up and register the class.
std::mutex g_bandClassLock;
std::string g_bandClassName;  // guarded by g_bandClassLock; empty until registered

}  // namespace

const char* CBandWindow::ClassName() {
    std::lock_guard<std::mutex> guard(g_bandClassLock);
    WNDCLASS existing{};
    if (!g_bandClassName.empty() && GetClassInfo(nullptr, g_bandClassName.c_str(), &existing)) {
        return g_bandClassName.c_str();
    }
    std::string name = MakeUniqueClassName("Pathmere.Band");
    WNDCLASS info{};
    info.style = CS_HREDRAW | CS_VREDRAW | CS_DBLCLKS;
    info.lpfnWndProc = CWindowObject::WindowObjectProc;
    info.hCursor = LoadCursor(nullptr, IDC_ARROW);
    info.hbrBackground = reinterpret_cast<HBRUSH>(static_cast<intptr_t>(COLOR_WINDOW + 1));
    info.lpszClassName = name.c_str();
    if (RegisterClass(&info) == 0) return nullptr;
    g_bandClassName = std::move(name);
    return g_bandClassName.c_str();
}

CBandWindow::~CBandWindow() {
    if (HasWindow()) DestroyWindow(Window());
}

bool CBandWindow::Create(HWND host) {
    RECT area{};
    GetClientRect(host, &area);
    if (HasWindow()) {
        // Sited again: keep the one set of windows and move it to the new host.
        if (GetParent(Window()) != host) SetParent(Window(), host);
        MoveWindow(Window(), area.left, area.top, area.right - area.left, area.bottom - area.top,
                   1);
        RECT band{};
        GetClientRect(Window(), &band);
        if (m_toolbar.HasWindow()) {
            MoveWindow(m_toolbar.Window(), band.left, band.top, band.right - band.left,
                       band.bottom - band.top, 1);
        } else {
            m_toolbar.Create(Window(), band);  // its window was destroyed meanwhile
        }
    } else {
        const char* className = ClassName();
        if (className == nullptr) return false;
        CreateBoundWindow(0, className, WS_CHILD, area, host, DefWindowProc);
    }
    return m_toolbar.HasWindow();
}

bool CBandWindow::RouteMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam,
                               LRESULT& result) {
    if (message == WM_CREATE && window == Window()) {
        RECT client{};
        GetClientRect(window, &client);
        m_toolbar.Create(window, client);
        result = 0;
        return true;
    }
    return m_toolbar.ProcessMessage(window, message, wParam, lParam, result);
}
