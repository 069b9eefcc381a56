// CWindowObject: a C++ object that owns one window of the headless window
// layer and receives that window's messages, as the band, the toolbar and the
// search edit box do. The window is created with the object as its creation
// parameter; the shared procedure WindowObjectProc finds the object again
// through GWLP_USERDATA and offers it every message (RouteMessage). What the
// object does not handle goes to DefaultMessage: DefWindowProc, or the base
// class's procedure for a superclass. The binding ends at WM_NCDESTROY.
//
// Every window object and its window belong to one user-interface thread.
#pragma once

#include <atomic>

#include "platform/window/window_layer.h"

class CWindowObject {
  public:
    CWindowObject(const CWindowObject&) = delete;
    CWindowObject& operator=(const CWindowObject&) = delete;

    // The object's window; null before creation and after destruction.
    HWND Window() const { return m_window; }
    bool HasWindow() const { return m_window != nullptr && IsWindow(m_window); }

    // The procedure of every class whose windows are window objects.
    static LRESULT WindowObjectProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

  protected:
    CWindowObject() = default;
    // If the window still exists (it could not be destroyed, e.g. from
    // another thread), detaches it: its procedure becomes the fallback one
    // and it no longer reaches this object.
    virtual ~CWindowObject();

    // Creates this object's window from a class whose procedure is
    // WindowObjectProc. fallback receives the window's messages if the
    // object goes away before the window.
    HWND CreateBoundWindow(DWORD exStyle, LPCSTR className, DWORD style, const RECT& rect,
                           HWND parent, WNDPROC fallback);

    // Offers a message of this object's window; true when it was handled,
    // with its answer in result.
    virtual bool RouteMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam,
                              LRESULT& result) = 0;
    // Processing of the messages RouteMessage leaves.
    virtual LRESULT DefaultMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

  private:
    HWND m_window = nullptr;
    WNDPROC m_fallback = nullptr;
};

// Registers, once per process, a superclass of the class baseName under
// name: the same class with WindowObjectProc as procedure. baseProcedure
// receives the base class's procedure. True when the superclass exists.
// Safe for concurrent use.
bool EnsureSuperclass(LPCSTR baseName, LPCSTR name, std::atomic<WNDPROC>& baseProcedure);
