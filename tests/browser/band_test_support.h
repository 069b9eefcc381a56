// The set-up shared by the band tests: a runtime context in a temporary
// module folder (stores, status page address), a sandboxed registry, an empty
// search-term cache, and a host window that parents the band the way a band
// site's window does.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "host/runtime_context.h"
#include "platform/window/window_layer.h"
#include "search/search_term_cache.h"
#include "support/registry_sandbox.h"
#include "support/temp_dir.h"

inline const char* HostWindowClass() {
    static const std::string name = [] {
        std::string made = MakeUniqueClassName("test.host");
        WNDCLASS info{};
        info.lpfnWndProc = DefWindowProc;
        info.lpszClassName = made.c_str();
        RegisterClass(&info);
        return made;
    }();
    return name.c_str();
}

inline HWND MakeHostWindow(int width, int height) {
    return CreateWindowEx(0, HostWindowClass(), "host", WS_VISIBLE, 0, 0, width, height, nullptr,
                          nullptr, nullptr, nullptr);
}

// Runs the window layer on its manual clock for one scope.
class CManualClock {
  public:
    CManualClock() { UseManualWindowClock(); }
    ~CManualClock() { UseRealWindowClock(); }
    CManualClock(const CManualClock&) = delete;
    CManualClock& operator=(const CManualClock&) = delete;
};

// A key press as the host hands it to the band.
inline MSG KeyDown(HWND window, WPARAM key) {
    MSG message{};
    message.hwnd = window;
    message.message = WM_KEYDOWN;
    message.wParam = key;
    return message;
}

class BandTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(BuildRuntimeContext(m_moduleFolder.path()));
        g_termCache.ClearTerms();
        m_host = MakeHostWindow(400, 22);
        ASSERT_NE(m_host, nullptr);
    }
    void TearDown() override {
        PumpWaitingMessages();
        DestroyWindow(m_host);
        g_termCache.ClearTerms();
        ReleaseRuntimeContext();
    }

    // Remembers search terms as earlier searches did, and empties the cache
    // so that the edit box loads them from the term store.
    void RememberTerms(std::initializer_list<const char*> terms) {
        for (const char* term : terms) g_termCache.Touch(term);
        g_termCache.ClearTerms();
    }

    RegistrySandbox m_registry;
    TempDir m_moduleFolder;
    HWND m_host = nullptr;
};
