/*
 * Checks keyboard focus. SetFocus returns the previous focus and sends WM_KILLFOCUS and
 * WM_SETFOCUS, each carrying the other window's handle. A WM_KILLFOCUS handler may move the focus
 * elsewhere, and focus is held per thread.
 */
#include <gtest/gtest.h>

#include <thread>

#include "window_test_support.h"

namespace {

TEST(WindowFocus, MovingTheFocusTellsBothWindows) {
    CRecorderScope recorder;
    CScopedClass windowClass;
    CScopedWindow a(MakeWindow(windowClass.name()));
    CScopedWindow b(MakeWindow(windowClass.name()));
    SetFocus(nullptr);
    // Each step sets the focus and lists the focus messages it must send. wParam is the other
    // window, or 0 when there is none. Setting the focus again to the window that already has it
    // sends nothing.
    struct Step {
        HWND target;
        HWND returned;
        std::vector<std::tuple<HWND, UINT, WPARAM>> messages;
    } steps[] = {
        {a, nullptr, {{a, WM_SETFOCUS, 0}}},
        {a, a, {}},
        {b,
         a,
         {{a, WM_KILLFOCUS, reinterpret_cast<WPARAM>(b.get())},
          {b, WM_SETFOCUS, reinterpret_cast<WPARAM>(a.get())}}},
        {nullptr, b, {{b, WM_KILLFOCUS, 0}}},
    };
    for (const Step& step : steps) {
        g_recorded.clear();
        EXPECT_EQ(SetFocus(step.target), step.returned);
        EXPECT_EQ(GetFocus(), step.target);
        std::vector<std::tuple<HWND, UINT, WPARAM>> seen;
        for (const auto& m : Recorded({WM_SETFOCUS, WM_KILLFOCUS})) {
            seen.emplace_back(m.window, m.message, m.wParam);
        }
        EXPECT_EQ(seen, step.messages);
    }
}

TEST(WindowFocus, AKillFocusHandlerMayMoveTheFocusOn) {
    CRecorderScope recorder;
    CScopedClass windowClass;
    CScopedWindow a(MakeWindow(windowClass.name()));
    CScopedWindow b(MakeWindow(windowClass.name()));
    CScopedWindow c(MakeWindow(windowClass.name()));
    SetFocus(a);
    // While a loses the focus, its handler moves it to c. So c ends up with the focus, and b never
    // receives WM_SETFOCUS.
    g_reaction = [&](HWND w, UINT m, WPARAM, LPARAM) -> std::optional<LRESULT> {
        if (w == a.get() && m == WM_KILLFOCUS) SetFocus(c);
        return std::nullopt;
    };
    g_recorded.clear();
    SetFocus(b);
    g_reaction = nullptr;
    EXPECT_EQ(GetFocus(), c.get());
    for (const auto& m : Recorded({WM_SETFOCUS})) EXPECT_NE(m.window, b.get());
    SetFocus(nullptr);
}

TEST(WindowFocus, FocusBelongsToEachThread) {
    CScopedClass windowClass;
    CScopedWindow mine(MakeWindow(windowClass.name()));
    SetFocus(mine);
    // 1 is a marker value, so a null result proves the thread wrote the variable.
    HWND seenThere = reinterpret_cast<HWND>(1);
    HWND setThere = reinterpret_cast<HWND>(1);
    // The new thread has no focus of its own. Focusing a window created on this thread is refused
    // there, which leaves this thread's focus unchanged.
    std::thread([&] {
        seenThere = GetFocus();
        setThere = SetFocus(mine);
    }).join();
    EXPECT_EQ(seenThere, nullptr);
    EXPECT_EQ(setThere, nullptr) << "another thread's window is refused";
    EXPECT_EQ(GetFocus(), mine.get());
    SetFocus(nullptr);
}

}  // namespace
