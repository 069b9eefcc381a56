// CUiThread: one user-interface thread of pathmere-host, as a browser runs
// one per browser window. It runs tasks handed to it in order, and between
// them the module's message loop for its windows: queued messages and
// timers (the edit box's completion timer) are dispatched on this thread,
// which waits for the next task no longer than until the next timer is due.
// Post is safe for concurrent use; the tasks run on the thread alone.
#pragma once

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>

#include "apps/common/module.h"

class CUiThread {
  public:
    explicit CUiThread(CModule& module);
    // Runs the tasks posted so far, then ends the thread and waits for it.
    ~CUiThread();
    CUiThread(const CUiThread&) = delete;
    CUiThread& operator=(const CUiThread&) = delete;

    void Post(std::function<void()> task);

  private:
    void Run();

    CModule& m_module;
    // Order (docs/locking.md): an outer lock of the program, taken with no
    // other lock held. Under it the thread asks the module when its next
    // timer is due, which takes the window layer's lock; tasks run unlocked.
    std::mutex m_lock;
    std::condition_variable m_wake;
    std::deque<std::function<void()>> m_tasks;  // guarded by m_lock
    bool m_ending = false;                      // guarded by m_lock
    std::thread m_thread;
};
