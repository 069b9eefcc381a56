// Window objects: binding a window to its C++ object, and superclasses.
#include "browser/window_object.h"

#include <mutex>

CWindowObject::~CWindowObject() {
    if (m_window == nullptr || !IsWindow(m_window)) return;
    if (GetWindowLongPtr(m_window, GWLP_USERDATA) != reinterpret_cast<LONG_PTR>(this)) return;
    SetWindowLongPtr(m_window, GWLP_USERDATA, 0);
    SetWindowLongPtr(m_window, GWLP_WNDPROC,
                     reinterpret_cast<LONG_PTR>(m_fallback ? m_fallback : DefWindowProc));
}

HWND CWindowObject::CreateBoundWindow(DWORD exStyle, LPCSTR className, DWORD style,
                                      const RECT& rect, HWND parent, WNDPROC fallback) {
    m_fallback = fallback;
    return CreateWindowEx(exStyle, className, "", style, rect.left, rect.top,
                          rect.right - rect.left, rect.bottom - rect.top, parent, nullptr, nullptr,
                          this);
}

LRESULT CWindowObject::DefaultMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    return DefWindowProc(window, message, wParam, lParam);
}

LRESULT CWindowObject::WindowObjectProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    auto* object = reinterpret_cast<CWindowObject*>(GetWindowLongPtr(window, GWLP_USERDATA));
    if (message == WM_NCCREATE && object == nullptr) {
        const auto* create = reinterpret_cast<const CREATESTRUCT*>(lParam);
        object = create ? static_cast<CWindowObject*>(create->lpCreateParams) : nullptr;
        if (object == nullptr) return 0;
        object->m_window = window;
        SetWindowLongPtr(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(object));
    }
    if (object == nullptr) return DefWindowProc(window, message, wParam, lParam);

    LRESULT result = 0;
    if (!object->RouteMessage(window, message, wParam, lParam, result)) {
        result = object->DefaultMessage(window, message, wParam, lParam);
    }
    if (message == WM_NCDESTROY) {
        SetWindowLongPtr(window, GWLP_USERDATA, 0);
        if (object->m_window == window) object->m_window = nullptr;
    }
    return result;
}

bool EnsureSuperclass(LPCSTR baseName, LPCSTR name, std::atomic<WNDPROC>& baseProcedure) {
    // Makes each superclass once. Order (docs/locking.md): an outer lock,
    // taken with no other lock held; the window layer's lock is taken under
    // it, to look up and register classes.
    static std::mutex registering;
    std::lock_guard<std::mutex> guard(registering);
    WNDCLASS info{};
    if (GetClassInfo(nullptr, name, &info)) {
        return info.lpfnWndProc == CWindowObject::WindowObjectProc &&
               baseProcedure.load() != nullptr;
    }
    if (!GetClassInfo(nullptr, baseName, &info)) {
        InitCommonControls();
        if (!GetClassInfo(nullptr, baseName, &info)) return false;
    }
    baseProcedure.store(info.lpfnWndProc);
    info.lpfnWndProc = CWindowObject::WindowObjectProc;
    info.lpszClassName = name;
    return RegisterClass(&info) != 0;
}
