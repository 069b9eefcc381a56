/*
 * Tests the lifetime of a window. It checks the messages and CREATESTRUCT that creation sends,
 * creation refused by a handler, and invalid classes or parents. It also covers the order of
 * destroy messages in a tree, destroy calls made during destruction, stale or invented handles,
 * and destruction from another thread. Finally it checks that destroying a window drops its queued
 * messages, timers and focus. Handlers are hooked in through g_reaction, which each test sets back
 * to nullptr at its end.
 */
#include <gtest/gtest.h>

#include <thread>

#include "window_test_support.h"

namespace {

TEST(WindowLifecycle, CreationSendsNcCreateCreateAndSizeWithTheCreateParam) {
    CRecorderScope recorder;
    CScopedClass windowClass;
    int param = 0;
    const void* seenParam[2] = {};
    std::string seenName;
    g_reaction = [&](HWND, UINT m, WPARAM, LPARAM lp) -> std::optional<LRESULT> {
        if (m == WM_NCCREATE || m == WM_CREATE) {
            const auto* cs = reinterpret_cast<const CREATESTRUCT*>(lp);
            // Index 0 holds the WM_NCCREATE parameter and index 1 the WM_CREATE one.
            seenParam[m == WM_CREATE] = cs->lpCreateParams;
            seenName = cs->lpszName;
        }
        return std::nullopt;
    };
    CScopedWindow window(CreateWindowEx(WS_EX_CLIENTEDGE, windowClass.name(), "title", WS_VISIBLE,
                                        5, 6, 70, 30, nullptr, nullptr, nullptr, &param));
    ASSERT_TRUE(IsWindow(window));
    std::vector<UINT> order;
    for (const auto& m : g_recorded) order.push_back(m.message);
    EXPECT_EQ(order, (std::vector<UINT>{WM_NCCREATE, WM_CREATE, WM_SIZE}));
    // WM_SIZE carries the 70 by 30 size given to CreateWindowEx.
    EXPECT_EQ(g_recorded[2].lParam, MAKELPARAM(70, 30));
    EXPECT_EQ(seenParam[0], &param);
    EXPECT_EQ(seenParam[1], &param);
    EXPECT_EQ(seenName, "title");
    char text[8];
    GetWindowText(window, text, sizeof text);
    EXPECT_STREQ(text, "title");
    // The extended style is stored exactly as given.
    EXPECT_EQ(GetWindowLongPtr(window, GWL_EXSTYLE), static_cast<LONG_PTR>(WS_EX_CLIENTEDGE));
    g_reaction = nullptr;
}

TEST(WindowLifecycle, RefusedCreationLeavesNoWindow) {
    // Each case lists the messages sent when one handler refuses. A FALSE from WM_NCCREATE skips
    // WM_CREATE and WM_DESTROY, while -1 from WM_CREATE still sends WM_DESTROY before
    // WM_NCDESTROY.
    struct Case {
        const char* what;
        UINT refusingMessage;
        LRESULT answer;
        std::vector<UINT> expected;
    } cases[] = {
        {"WM_NCCREATE answers FALSE", WM_NCCREATE, 0, {WM_NCCREATE, WM_NCDESTROY}},
        {"WM_CREATE answers -1", WM_CREATE, -1, {WM_NCCREATE, WM_CREATE, WM_DESTROY, WM_NCDESTROY}},
    };
    for (const Case& c : cases) {
        CRecorderScope recorder;
        CScopedClass windowClass;
        g_reaction = [&](HWND, UINT m, WPARAM, LPARAM) -> std::optional<LRESULT> {
            if (m == c.refusingMessage) return c.answer;
            return std::nullopt;
        };
        EXPECT_EQ(MakeWindow(windowClass.name()), nullptr) << c.what;
        std::vector<UINT> order;
        for (const auto& m : g_recorded) order.push_back(m.message);
        EXPECT_EQ(order, c.expected) << c.what;
        // The handle seen by the first recorded message is the window that was being built, and it
        // must not be valid afterwards.
        const HWND made = g_recorded.empty() ? nullptr : g_recorded.front().window;
        EXPECT_FALSE(IsWindow(made)) << c.what;
        g_reaction = nullptr;
    }
}

TEST(WindowLifecycle, RefusesUnknownClassesAndChildrenWithoutParent) {
    CScopedClass windowClass;
    EXPECT_EQ(MakeWindow("no-such-class"), nullptr);
    // A WS_CHILD window without a parent is refused, as is a parent handle that names no window.
    EXPECT_EQ(CreateWindowEx(0, windowClass.name(), "", WS_CHILD, 0, 0, 1, 1, nullptr, nullptr,
                             nullptr, nullptr),
              nullptr);
    EXPECT_EQ(MakeWindow(windowClass.name(), reinterpret_cast<HWND>(0x1234)), nullptr);
}

TEST(WindowLifecycle, DestroyGoesDownForDestroyAndUpForNcDestroy) {
    CRecorderScope recorder;
    CScopedClass windowClass;
    HWND root = MakeWindow(windowClass.name());
    HWND childA = MakeWindow(windowClass.name(), root);
    HWND grandchild = MakeWindow(windowClass.name(), childA);
    HWND childB = MakeWindow(windowClass.name(), root);
    // While the root handles WM_DESTROY its children still exist.
    bool childrenAliveAtRootDestroy = false;
    g_reaction = [&](HWND w, UINT m, WPARAM, LPARAM) -> std::optional<LRESULT> {
        if (w == root && m == WM_DESTROY) {
            childrenAliveAtRootDestroy =
                IsWindow(childA) && IsWindow(grandchild) && IsWindow(childB);
        }
        return std::nullopt;
    };
    g_recorded.clear();
    ASSERT_TRUE(DestroyWindow(root));
    std::vector<std::pair<HWND, UINT>> order;
    for (const auto& m : Recorded({WM_DESTROY, WM_NCDESTROY}))
        order.push_back({m.window, m.message});
    // WM_DESTROY reaches a parent before its children, and WM_NCDESTROY reaches it after them. The
    // walk is depth first in creation order, so childA's subtree finishes before childB starts.
    const std::vector<std::pair<HWND, UINT>> expected = {
        {root, WM_DESTROY},         {childA, WM_DESTROY},   {grandchild, WM_DESTROY},
        {grandchild, WM_NCDESTROY}, {childA, WM_NCDESTROY}, {childB, WM_DESTROY},
        {childB, WM_NCDESTROY},     {root, WM_NCDESTROY},
    };
    EXPECT_EQ(order, expected);
    EXPECT_TRUE(childrenAliveAtRootDestroy);
    for (HWND w : {root, childA, grandchild, childB}) EXPECT_FALSE(IsWindow(w));
    g_reaction = nullptr;
}

TEST(WindowLifecycle, DestroyFromInsideDestroyHandlersEnds) {
    CRecorderScope recorder;
    CScopedClass windowClass;
    HWND root = MakeWindow(windowClass.name());
    HWND child = MakeWindow(windowClass.name(), root);
    HWND made = nullptr;
    g_reaction = [&](HWND w, UINT m, WPARAM, LPARAM) -> std::optional<LRESULT> {
        if (m == WM_DESTROY && w == child) {
            // Nested DestroyWindow calls on windows already being destroyed return FALSE instead
            // of starting over.
            EXPECT_FALSE(DestroyWindow(child)) << "already being destroyed";
            EXPECT_FALSE(DestroyWindow(root)) << "already being destroyed";
            // No new child under a window that is being destroyed.
            made = MakeWindow(windowClass.name(), root);
        }
        return std::nullopt;
    };
    ASSERT_TRUE(DestroyWindow(root));
    EXPECT_FALSE(IsWindow(root));
    EXPECT_FALSE(IsWindow(child));
    EXPECT_EQ(made, nullptr);
    g_reaction = nullptr;
}

TEST(WindowLifecycle, StaleAndMadeUpHandlesAnswerNothing) {
    CScopedClass windowClass;
    HWND stale = MakeWindow(windowClass.name());
    ASSERT_TRUE(DestroyWindow(stale));
    HWND fresh = MakeWindow(windowClass.name());
    // A destroyed handle stays invalid, and every call below fails or returns zero for it, just as
    // for invented values.
    EXPECT_NE(fresh, stale) << "handles are never reused";
    for (HWND bad : {stale, reinterpret_cast<HWND>(0x4321), reinterpret_cast<HWND>(-1)}) {
        RECT rect{1, 2, 3, 4};
        char text[4] = "abc";
        EXPECT_FALSE(IsWindow(bad));
        EXPECT_FALSE(DestroyWindow(bad));
        EXPECT_EQ(SendMessage(bad, WM_USER, 1, 2), 0);
        EXPECT_FALSE(PostMessage(bad, WM_USER, 1, 2));
        EXPECT_FALSE(GetClientRect(bad, &rect));
        EXPECT_FALSE(GetWindowRect(bad, &rect));
        EXPECT_FALSE(MoveWindow(bad, 0, 0, 5, 5, 1));
        EXPECT_FALSE(ShowWindow(bad, SW_SHOW));
        EXPECT_FALSE(IsWindowVisible(bad));
        EXPECT_EQ(GetParent(bad), nullptr);
        EXPECT_EQ(SetParent(bad, fresh), nullptr);
        EXPECT_EQ(SetParent(fresh, bad), nullptr);
        EXPECT_EQ(GetWindowLongPtr(bad, GWLP_USERDATA), 0);
        EXPECT_EQ(SetWindowLongPtr(bad, GWLP_USERDATA, 5), 0);
        EXPECT_FALSE(SetWindowText(bad, "x"));
        EXPECT_EQ(GetWindowText(bad, text, sizeof text), 0);
        EXPECT_EQ(SetTimer(bad, 1, 100, nullptr), 0u);
        EXPECT_EQ(SetFocus(bad), nullptr);
        EXPECT_EQ(MakeWindow(windowClass.name(), bad), nullptr);
        EXPECT_EQ(GetClassName(bad, text, sizeof text), 0);
        EXPECT_FALSE(ClickToolbarButton(bad, 1));
    }
    DestroyWindow(fresh);
}

TEST(WindowLifecycle, OnlyTheCreatingThreadDestroys) {
    CScopedClass windowClass;
    CScopedWindow window(MakeWindow(windowClass.name()));
    BOOL destroyedElsewhere = 1;
    // DestroyWindow from a thread other than the creator fails and leaves the window alive; the
    // start value 1 shows the call really returned FALSE.
    std::thread([&] { destroyedElsewhere = DestroyWindow(window); }).join();
    EXPECT_FALSE(destroyedElsewhere);
    EXPECT_TRUE(IsWindow(window));
}

TEST(WindowLifecycle, DestroyDropsQueuedMessagesTimersAndFocus) {
    CRecorderScope recorder;
    CScopedClass windowClass;
    HWND window = MakeWindow(windowClass.name());
    // With the clock scope in place, AdvanceWindowClock(1000) moves past the 100 ms timer, so a
    // timer that survived destruction would now be due.
    CManualClockScope clock;
    ASSERT_TRUE(PostMessage(window, WM_USER, 0, 0));
    ASSERT_NE(SetTimer(window, 7, 100, nullptr), 0u);
    SetFocus(window);
    ASSERT_TRUE(DestroyWindow(window));
    EXPECT_EQ(GetFocus(), nullptr);
    AdvanceWindowClock(1000);
    g_recorded.clear();
    // Nothing is dispatched, and -1 means no timer is left.
    EXPECT_EQ(PumpWaitingMessages(), 0);
    EXPECT_TRUE(g_recorded.empty());
    EXPECT_EQ(MillisecondsUntilNextTimer(), -1);
}

}  // namespace
