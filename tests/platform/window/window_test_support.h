// Test helpers for the window layer: a window class whose procedure records
// every message and can be given a reaction per test, scoped windows and
// classes, and a scope that runs the layer on its manual clock.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/window/window_layer.h"

struct CRecordedMessage {
    HWND window;
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
};

inline std::vector<CRecordedMessage> g_recorded;
// Asked after recording; an answer ends the message, none passes it to DefWindowProc.
inline std::function<std::optional<LRESULT>(HWND, UINT, WPARAM, LPARAM)> g_reaction;

inline LRESULT RecordingProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    g_recorded.push_back({window, message, wParam, lParam});
    if (g_reaction) {
        if (std::optional<LRESULT> answer = g_reaction(window, message, wParam, lParam)) {
            return *answer;
        }
    }
    return DefWindowProc(window, message, wParam, lParam);
}

// The recorded messages of the given numbers, in order.
inline std::vector<CRecordedMessage> Recorded(std::initializer_list<UINT> messages) {
    std::vector<CRecordedMessage> picked;
    for (const CRecordedMessage& m : g_recorded) {
        for (UINT wanted : messages) {
            if (m.message == wanted) picked.push_back(m);
        }
    }
    return picked;
}

// A class registered under a fresh name for one test.
class CScopedClass {
  public:
    explicit CScopedClass(WNDPROC procedure = RecordingProc, int windowExtraBytes = 0)
        : m_name(MakeUniqueClassName("test")) {
        WNDCLASS info{};
        info.lpfnWndProc = procedure;
        info.cbWndExtra = windowExtraBytes;
        info.lpszClassName = m_name.c_str();
        m_atom = RegisterClass(&info);
    }
    ~CScopedClass() { UnregisterClass(m_name.c_str(), nullptr); }
    CScopedClass(const CScopedClass&) = delete;
    CScopedClass& operator=(const CScopedClass&) = delete;

    const char* name() const { return m_name.c_str(); }
    ATOM atom() const { return m_atom; }

  private:
    std::string m_name;
    ATOM m_atom = 0;
};

// A window destroyed at the end of the scope (if it still exists).
class CScopedWindow {
  public:
    explicit CScopedWindow(HWND window = nullptr) : m_window(window) {}
    ~CScopedWindow() { DestroyWindow(m_window); }
    CScopedWindow(const CScopedWindow&) = delete;
    CScopedWindow& operator=(const CScopedWindow&) = delete;

    HWND get() const { return m_window; }
    operator HWND() const { return m_window; }

  private:
    HWND m_window;
};

inline HWND MakeWindow(const char* className, HWND parent = nullptr, int width = 100,
                       int height = 20, DWORD style = 0, int id = 0, LPVOID param = nullptr,
                       const char* text = "") {
    if (parent) style |= WS_CHILD;
    return CreateWindowEx(0, className, text, style, 0, 0, width, height, parent,
                          reinterpret_cast<HMENU>(static_cast<intptr_t>(id)), nullptr, param);
}

// Resets the recorder and the reaction before and after a test.
class CRecorderScope {
  public:
    CRecorderScope() { Reset(); }
    ~CRecorderScope() { Reset(); }

  private:
    static void Reset() {
        g_recorded.clear();
        g_reaction = nullptr;
        PumpWaitingMessages();
    }
};

// Runs the layer on its manual clock for one scope.
class CManualClockScope {
  public:
    CManualClockScope() { UseManualWindowClock(); }
    ~CManualClockScope() { UseRealWindowClock(); }
};
