// CBrowserHost: pathmere-host's dispatcher. It takes the decoded requests
// of the extension in arrival order on the reading thread and hands each to
// the user-interface thread of its browser window, making the window (its
// thread and CBrowserWindow) on the window's first request and ending it
// when the window closes. A tab stays with the window it was first seen in.
// A page waits at the gate (page_gate.h) while the windows hold as many
// pages as they may. Used on one thread.
#pragma once

#include <cstdint>
#include <map>
#include <memory>

#include "apps/common/module.h"
#include "apps/pathmere-host/browser_window.h"
#include "apps/pathmere-host/host_output.h"
#include "apps/pathmere-host/host_request.h"
#include "apps/pathmere-host/page_gate.h"
#include "apps/pathmere-host/ui_thread.h"

// Browser windows served at once; a request for one more is refused.
constexpr size_t kMaxBrowserWindows = 256;

class CBrowserHost {
  public:
    CBrowserHost(CModule& module, CHostOutput& output) : m_module(module), m_output(output) {}
    // Closes every window.
    ~CBrowserHost();
    CBrowserHost(const CBrowserHost&) = delete;
    CBrowserHost& operator=(const CBrowserHost&) = delete;

    void Handle(HostRequest request);

  private:
    struct Window {
        std::unique_ptr<CBrowserWindow> window;  // made and ended on the thread
        std::unique_ptr<CUiThread> thread;
    };
    Window* FindOrOpen(int32_t window, const HostRequest& request);
    void Close(int32_t window);

    CModule& m_module;
    CHostOutput& m_output;
    std::map<int32_t, Window> m_windows;
    std::map<int32_t, int32_t> m_tabWindows;  // tab → the window it lives in
    CPageGate m_pageGate;
};
