// Timers of windows and threads, and the layer's clock.
#include <algorithm>
#include <chrono>

#include "platform/window/message_queue.h"
#include "platform/window/window_messages.h"
#include "platform/window/window_system.h"

// Only the calling thread's timers count, and an overdue timer gives 0. With now at 1000 and dues
// of 1030 and 990, the result is 0.
int64_t CWindowSystem::MillisecondsUntilNextTimerLocked() {
    const std::thread::id self = std::this_thread::get_id();
    const int64_t now = NowLocked();
    int64_t soonest = -1;
    for (const CWindowTimer& timer : m_timers) {
        if (timer.owner != self) continue;
        const int64_t wait = std::max<int64_t>(timer.due - now, 0);
        if (soonest < 0 || wait < soonest) soonest = wait;
    }
    return soonest;
}

// The period is clamped, so 0 becomes 10 ms. A window timer belongs to the window's owner thread
// and is matched by window and id from any thread. A thread timer is matched only among the
// caller's own. Setting an existing timer restarts its due time and replaces its procedure. A new
// thread timer ignores timerId and takes the next counter value that is not 0 and that no thread
// timer has.
UINT_PTR SetTimer(HWND window, UINT_PTR timerId, UINT periodMs, TIMERPROC procedure) {
    const UINT period = std::clamp(periodMs, USER_TIMER_MINIMUM, USER_TIMER_MAXIMUM);
    CWindowSystem& system = CWindowSystem::Instance();
    std::lock_guard<std::mutex> lock(system.m_lock);
    const std::thread::id self = std::this_thread::get_id();
    std::thread::id owner = self;
    if (window) {
        CWindowRecord* record = system.FindWindowLocked(window);
        if (!record) return 0;
        owner = record->owner;
    }
    auto existing = std::find_if(system.m_timers.begin(), system.m_timers.end(), [&](auto& t) {
        return t.window == window && t.id == timerId && (window || t.owner == self);
    });
    if (existing == system.m_timers.end()) {
        if (!window) {
            // A new thread timer gets an identifier that none of the thread's timers has.
            for (;;) {
                timerId = system.m_nextThreadTimerId++;
                if (timerId == 0) continue;
                auto clash = std::find_if(system.m_timers.begin(), system.m_timers.end(),
                                          [&](auto& t) { return !t.window && t.id == timerId; });
                if (clash == system.m_timers.end()) break;
            }
        }
        system.m_timers.push_back(CWindowTimer{window, timerId, 0, 0, nullptr, owner});
        existing = system.m_timers.end() - 1;
    }
    existing->period = period;
    existing->due = system.NowLocked() + period;
    existing->procedure = procedure;
    // The owner may be waiting on a deadline computed before this timer existed; waking it makes
    // it compute again.
    if (CThreadInput* input = system.FindInputLocked(owner)) input->wake.notify_all();
    // 0 means failure to callers, so a successful call never returns 0.
    return timerId != 0 ? timerId : 1;
}

// Matching follows SetTimer: a window timer by window and id, a thread timer only among the
// caller's own.
BOOL KillTimer(HWND window, UINT_PTR timerId) {
    CWindowSystem& system = CWindowSystem::Instance();
    std::lock_guard<std::mutex> lock(system.m_lock);
    const std::thread::id self = std::this_thread::get_id();
    const size_t removed = std::erase_if(system.m_timers, [&](const CWindowTimer& t) {
        return t.window == window && t.id == timerId && (window || t.owner == self);
    });
    return removed != 0 ? 1 : 0;
}

int64_t MillisecondsUntilNextTimer() {
    CWindowSystem& system = CWindowSystem::Instance();
    std::lock_guard<std::mutex> lock(system.m_lock);
    return system.MillisecondsUntilNextTimerLocked();
}

int64_t WindowClockNow() {
    CWindowSystem& system = CWindowSystem::Instance();
    std::lock_guard<std::mutex> lock(system.m_lock);
    return system.NowLocked();
}

// The frozen clock starts at the current time; a second call leaves it unchanged.
void UseManualWindowClock() {
    CWindowSystem& system = CWindowSystem::Instance();
    std::lock_guard<std::mutex> lock(system.m_lock);
    if (system.m_manualClock) return;
    system.m_manualNow = system.NowLocked();
    system.m_manualClock = true;
}

// Ignored on the real clock and for non-positive steps. Every waiting thread is woken, so timers
// that the step made due are seen.
void AdvanceWindowClock(int64_t milliseconds) {
    CWindowSystem& system = CWindowSystem::Instance();
    std::lock_guard<std::mutex> lock(system.m_lock);
    if (!system.m_manualClock || milliseconds <= 0) return;
    system.m_manualNow += milliseconds;
    system.WakeAllLocked();
}

// Waiters are woken because their deadlines were measured on the other clock.
void UseRealWindowClock() {
    CWindowSystem& system = CWindowSystem::Instance();
    std::lock_guard<std::mutex> lock(system.m_lock);
    system.m_manualClock = false;
    system.WakeAllLocked();
}
