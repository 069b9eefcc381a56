/*
 * Tests the window layer's timers on its manual clock. Each test sets timers on a window of a
 * recording class, advances the clock by exact milliseconds, pumps, and reads which WM_TIMER
 * identifiers the procedure recorded. The fixture's member order matters: the recorder is reset
 * first, the manual clock is in place before any timer is set, and the class is registered before
 * the window is made from it. Destruction runs in reverse, so the window goes before its class is
 * unregistered and the real clock returns last.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "window_test_support.h"

namespace {

class WindowTimer : public ::testing::Test {
  protected:
    CRecorderScope m_recorder;
    CManualClockScope m_clock;
    CScopedClass m_class;
    CScopedWindow m_window{MakeWindow(m_class.name())};

    // Timer identifiers of the WM_TIMER messages one pump delivers.
    std::vector<WPARAM> Ticks() {
        // Clearing first leaves only what this one pump delivers, not messages from window
        // creation or timer setup.
        g_recorded.clear();
        PumpWaitingMessages();
        std::vector<WPARAM> ids;
        for (const auto& m : Recorded({WM_TIMER})) ids.push_back(m.wParam);
        return ids;
    }
};

// Traced: ticks at 1000 and 2000; the advance of 3500 reaches 5500, past the due times 3000, 4000
// and 5000, yet one pump gives one tick; the next is due at 6500, a period after 5500, so 999
// gives nothing and 1 more gives the tick.
TEST_F(WindowTimer, RepeatsEveryPeriodAndCoalescesMissedTicks) {
    ASSERT_EQ(SetTimer(m_window, 1, 1000, nullptr), 1u);
    struct Step {
        int64_t advance;
        std::vector<WPARAM> ticks;
    } steps[] = {
        {999, {}},  {1, {1}},    {500, {}},
        {500, {1}}, {3500, {1}},  // three periods late: one tick, the next a full period later
        {999, {}},  {1, {1}},
    };
    for (const Step& step : steps) {
        AdvanceWindowClock(step.advance);
        EXPECT_EQ(Ticks(), step.ticks) << "after advancing " << step.advance;
    }
}

TEST_F(WindowTimer, KillTimerAndRestartingChangeWhatIsDue) {
    SetTimer(m_window, 1, 1000, nullptr);
    SetTimer(m_window, 2, 300, nullptr);
    // Timer 2's period of 300 is the earliest due time.
    EXPECT_EQ(MillisecondsUntilNextTimer(), 300);
    AdvanceWindowClock(1000);
    // At 1000 both timers are due, so killing 1 must also drop its waiting tick for the pump to
    // give only 2.
    EXPECT_TRUE(KillTimer(m_window, 1)) << "kills the pending tick as well";
    EXPECT_FALSE(KillTimer(m_window, 1));
    EXPECT_EQ(Ticks(), std::vector<WPARAM>{2});
    // Restarting an existing timer starts its period again.
    AdvanceWindowClock(200);
    // Timer 2 last ticked at 1000, so without the restart it would be due at 1300; restarting at
    // 1200 moves that to 1500.
    SetTimer(m_window, 2, 300, nullptr);
    AdvanceWindowClock(200);
    EXPECT_TRUE(Ticks().empty());
    AdvanceWindowClock(100);
    EXPECT_EQ(Ticks(), std::vector<WPARAM>{2});
    EXPECT_TRUE(KillTimer(m_window, 2));
    // -1 means no timer is left.
    EXPECT_EQ(MillisecondsUntilNextTimer(), -1);
}

TEST_F(WindowTimer, TheEarliestOfSeveralDueTimersComesFirst) {
    SetTimer(m_window, 5, 400, nullptr);
    SetTimer(m_window, 6, 100, nullptr);
    SetTimer(m_window, 7, 10000, nullptr);
    AdvanceWindowClock(500);
    // Timer 6 was due at 100 and 5 at 400, so 6 comes first though it was set later; 7 is not yet
    // due.
    EXPECT_EQ(Ticks(), (std::vector<WPARAM>{6, 5}));
}

TEST_F(WindowTimer, PeriodsAreClampedToTheMinimum) {
    SetTimer(m_window, 3, 0, nullptr);
    EXPECT_EQ(MillisecondsUntilNextTimer(), static_cast<int64_t>(USER_TIMER_MINIMUM));
    AdvanceWindowClock(USER_TIMER_MINIMUM);
    EXPECT_EQ(Ticks(), std::vector<WPARAM>{3});
    // The clock has not moved, so a second pump finds nothing due.
    EXPECT_TRUE(Ticks().empty()) << "a pump never spins on a short timer";
}

std::vector<UINT_PTR> g_procedureTicks;
void TimerProcedure(HWND, UINT message, UINT_PTR id, DWORD) {
    if (message == WM_TIMER) g_procedureTicks.push_back(id);
}

TEST_F(WindowTimer, ThreadTimersGetFreshIdentifiersAndTheirProcedure) {
    g_procedureTicks.clear();
    // A null window and identifier 0 ask for a new identifier each time.
    const UINT_PTR first = SetTimer(nullptr, 0, 100, TimerProcedure);
    const UINT_PTR second = SetTimer(nullptr, 0, 100, TimerProcedure);
    ASSERT_NE(first, 0u);
    EXPECT_NE(first, second);
    EXPECT_EQ(SetTimer(nullptr, first, 200, TimerProcedure), first) << "restarts its own timer";
    // first now runs on 200 ms, so at 150 only second, still on 100 ms, is due.
    AdvanceWindowClock(150);
    g_recorded.clear();
    PumpWaitingMessages();
    EXPECT_EQ(g_procedureTicks, std::vector<UINT_PTR>{second});
    EXPECT_TRUE(g_recorded.empty()) << "no window procedure involved";
    EXPECT_TRUE(KillTimer(nullptr, first));
    EXPECT_TRUE(KillTimer(nullptr, second));
}

TEST_F(WindowTimer, AdvancingTheClockWakesAWaitingGetMessage) {
    std::atomic<bool> gotTick{false};
    std::atomic<bool> started{false};
    // The waiter blocks in GetMessage on its own thread, so only the main thread's advance can
    // make its timer due and wake it; started says just that the timer is set, and the wait may
    // begin before or after the advance.
    std::thread waiter([&] {
        CScopedWindow window(MakeWindow(m_class.name()));
        SetTimer(window, 9, 1000, nullptr);
        started = true;
        MSG msg;
        if (GetMessage(&msg, nullptr, 0, 0) > 0 && msg.message == WM_TIMER && msg.wParam == 9) {
            gotTick = true;
        }
    });
    while (!started) std::this_thread::yield();
    AdvanceWindowClock(1000);
    waiter.join();
    EXPECT_TRUE(gotTick);
}

}  // namespace
