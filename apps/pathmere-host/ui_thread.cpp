// A user-interface thread with the module's message loop (see ui_thread.h).
#include "apps/pathmere-host/ui_thread.h"

#include <chrono>
#include <cstdio>
#include <exception>

CUiThread::CUiThread(CModule& module) : m_module(module), m_thread([this] { Run(); }) {}

CUiThread::~CUiThread() {
    {
        std::lock_guard<std::mutex> hold(m_lock);
        m_ending = true;
    }
    m_wake.notify_one();
    m_thread.join();
}

void CUiThread::Post(std::function<void()> task) {
    {
        std::lock_guard<std::mutex> hold(m_lock);
        m_tasks.push_back(std::move(task));
    }
    m_wake.notify_one();
}

void CUiThread::Run() {
    for (;;) {
        std::deque<std::function<void()>> tasks;
        {
            std::unique_lock<std::mutex> hold(m_lock);
            int64_t untilTimer = m_module.MillisecondsUntilNextTimer();
            auto ready = [this] { return !m_tasks.empty() || m_ending; };
            if (untilTimer < 0)
                m_wake.wait(hold, ready);
            else
                m_wake.wait_for(hold, std::chrono::milliseconds(untilTimer), ready);
            tasks.swap(m_tasks);
            if (tasks.empty() && m_ending) return;
        }
        for (auto& task : tasks) {
            // A task that fails (out of memory for a huge page) loses its
            // request only; the window goes on.
            try {
                task();
            } catch (const std::exception& failure) {
                std::fprintf(stderr, "pathmere-host: a request failed: %s\n", failure.what());
            }
        }
        m_module.PumpMessages();
    }
}
