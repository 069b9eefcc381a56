/*
 * Exercises the message queue: sent messages run at once and may nest, while posted messages wait
 * in the queue of the thread that made the window until a pump, PeekMessage or GetMessage takes
 * them. Tests watch delivery through g_recorded and answer inside window procedures through
 * g_reaction, clearing g_reaction at the end because it refers to their locals. Covered are
 * posting order, PeekMessage filters, per-thread queues, cleanup when a thread ends, WM_QUIT
 * handling, TranslateMessage, DispatchMessage of a forged WM_TIMER and the queue's size limit.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "window_test_support.h"

namespace {

TEST(MessageQueue, SendMessageMayReenterCreateAndDestroy) {
    CRecorderScope recorder;
    CScopedClass windowClass;
    CScopedWindow a(MakeWindow(windowClass.name()));
    CScopedWindow b(MakeWindow(windowClass.name()));
    HWND temporary = nullptr;
    // a asks b, b asks a back; a also makes and destroys a window while it runs.
    g_reaction = [&](HWND w, UINT m, WPARAM wp, LPARAM) -> std::optional<LRESULT> {
        if (m != WM_USER) return std::nullopt;
        // wParam 0 ends the chain of nested sends with 1.
        if (wp == 0) return 1;
        if (w == a.get()) {
            temporary = MakeWindow(windowClass.name(), a);
            const LRESULT inner = SendMessage(b, WM_USER, wp - 1, 0);
            DestroyWindow(temporary);
            return inner + 10;
        }
        return SendMessage(a, WM_USER, wp - 1, 0) + 100;
    };
    // a at 3 sends b at 2, b sends a at 1, a sends b at 0, which returns 1; a adds 10, b adds 100
    // and the outer a adds 10, giving 121.
    EXPECT_EQ(SendMessage(a, WM_USER, 3, 0), 1 + 10 + 100 + 10);
    EXPECT_FALSE(IsWindow(temporary));
    g_reaction = nullptr;
}

TEST(MessageQueue, PostedMessagesArriveInOrderThroughThePump) {
    CRecorderScope recorder;
    CScopedClass windowClass;
    CScopedWindow window(MakeWindow(windowClass.name()));
    g_recorded.clear();
    // ASSERT stops the test if a post is refused, since the order check below would be
    // meaningless.
    for (WPARAM i = 0; i < 5; ++i) ASSERT_TRUE(PostMessage(window, WM_USER, i, 0));
    EXPECT_TRUE(g_recorded.empty()) << "nothing is delivered before the pump";
    // A message posted while pumping is delivered in the same pass.
    g_reaction = [&](HWND w, UINT m, WPARAM wp, LPARAM) -> std::optional<LRESULT> {
        if (m == WM_USER && wp == 4) PostMessage(w, WM_USER + 1, 0, 0);
        return std::nullopt;
    };
    // Five posted plus the one posted while handling wParam 4, delivered in the same pass and
    // last.
    EXPECT_EQ(PumpWaitingMessages(), 6);
    std::vector<std::pair<UINT, WPARAM>> order;
    for (const auto& m : g_recorded) order.push_back({m.message, m.wParam});
    EXPECT_EQ(order, (std::vector<std::pair<UINT, WPARAM>>{{WM_USER, 0},
                                                           {WM_USER, 1},
                                                           {WM_USER, 2},
                                                           {WM_USER, 3},
                                                           {WM_USER, 4},
                                                           {WM_USER + 1, 0}}));
    g_reaction = nullptr;
}

TEST(MessageQueue, PeekAndFiltersLeaveOtherMessagesQueued) {
    CRecorderScope recorder;
    CScopedClass windowClass;
    CScopedWindow a(MakeWindow(windowClass.name()));
    CScopedWindow b(MakeWindow(windowClass.name()));
    PostMessage(a, WM_USER, 1, 0);
    PostMessage(b, WM_USER + 5, 2, 0);
    PostMessage(nullptr, WM_USER + 9, 3, 0);
    MSG msg;
    // PM_NOREMOVE leaves b's message queued for the next call.
    ASSERT_TRUE(PeekMessage(&msg, b, 0, 0, PM_NOREMOVE));
    EXPECT_EQ(msg.wParam, 2u);
    // a's WM_USER is outside the range, so the first match in order is b's message.
    ASSERT_TRUE(PeekMessage(&msg, nullptr, WM_USER + 5, WM_USER + 9, PM_REMOVE));
    EXPECT_EQ(msg.wParam, 2u);
    // A window filter of -1 matches only messages posted with no window.
    ASSERT_TRUE(PeekMessage(&msg, reinterpret_cast<HWND>(-1), 0, 0, PM_REMOVE));
    EXPECT_EQ(msg.hwnd, nullptr);
    EXPECT_EQ(msg.wParam, 3u);
    // b has no message left; a's is the only one remaining.
    EXPECT_FALSE(PeekMessage(&msg, b, 0, 0, PM_REMOVE));
    ASSERT_TRUE(PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE));
    EXPECT_EQ(msg.hwnd, a.get());
    EXPECT_FALSE(PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE));
}

TEST(MessageQueue, PostedMessagesGoToTheCreatingThread) {
    CRecorderScope recorder;
    CScopedClass windowClass;
    CScopedWindow mine(MakeWindow(windowClass.name()));
    std::atomic<HWND> theirs{nullptr};
    std::atomic<bool> ready{false};
    std::atomic<UINT> received{0};
    std::thread other([&] {
        HWND window = MakeWindow(windowClass.name());
        // theirs is stored before ready is set, so the main thread reads it only after the window
        // exists.
        theirs = window;
        ready = true;
        if (!window) return;
        // Waits in GetMessage until the main thread posts.
        MSG msg;
        // GetMessage returns 0 once PostQuitMessage has run, ending the loop before the window is
        // destroyed.
        while (GetMessage(&msg, nullptr, 0, 0) > 0) {
            if (msg.hwnd == window && msg.message == WM_USER + 3) {
                received = msg.message;
                PostQuitMessage(0);
            }
        }
        DestroyWindow(window);
    });
    while (!ready.load()) std::this_thread::yield();
    if (!PostMessage(theirs.load(), WM_USER + 3, 0, 0)) {
        other.join();
        FAIL() << "no window on the other thread to post to";
    }
    other.join();
    EXPECT_EQ(received.load(), WM_USER + 3);
    // The post went to the other thread's queue, so the main thread has nothing to pump.
    EXPECT_EQ(PumpWaitingMessages(), 0) << "nothing arrived on the posting thread";
}

TEST(MessageQueue, WindowsLeftBehindGoWithTheirThread) {
    CRecorderScope recorder;
    CScopedClass windowClass;
    HWND left = nullptr;
    // The thread ends with its window, a posted message and a timer still alive; join also makes
    // its write to left visible here.
    std::thread([&] {
        left = MakeWindow(windowClass.name());
        PostMessage(left, WM_USER, 0, 0);
        SetTimer(left, 1, 100, nullptr);
    }).join();
    ASSERT_NE(left, nullptr);
    // The window is gone with its thread, posts to it are refused, and the class can be
    // unregistered since no window uses it.
    EXPECT_FALSE(IsWindow(left));
    EXPECT_FALSE(PostMessage(left, WM_USER, 0, 0));
    EXPECT_TRUE(UnregisterClass(windowClass.name(), nullptr));
}

TEST(MessageQueue, QuitComesAfterPostedMessagesAndStopsGetMessage) {
    CScopedClass windowClass;
    CScopedWindow window(MakeWindow(windowClass.name()));
    PostQuitMessage(7);
    PostMessage(window, WM_USER, 0, 0);
    // WM_QUIT was posted first, yet only the WM_USER message is delivered and the quit is left for
    // GetMessage.
    EXPECT_EQ(PumpWaitingMessages(), 1) << "the pump leaves WM_QUIT in place";
    MSG msg;
    // GetMessage returns 0 for WM_QUIT and passes the exit code 7 in wParam; the quit is then
    // consumed.
    EXPECT_EQ(GetMessage(&msg, nullptr, 0, 0), 0);
    EXPECT_EQ(msg.message, WM_QUIT);
    EXPECT_EQ(msg.wParam, 7u);
    EXPECT_FALSE(PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE));
    // A null MSG pointer or a handle that is not a window makes GetMessage return -1.
    EXPECT_EQ(GetMessage(nullptr, nullptr, 0, 0), -1);
    EXPECT_EQ(GetMessage(&msg, reinterpret_cast<HWND>(0x9999), 0, 0), -1);
}

TEST(MessageQueue, TranslateQueuesTheTypedCharacterFirst) {
    CRecorderScope recorder;
    CScopedClass windowClass;
    CScopedWindow window(MakeWindow(windowClass.name()));
    struct Case {
        WPARAM key;
        WPARAM character;  // 0: none
    } cases[] = {{'A', 'a'},      {'7', '7'},   {VK_SPACE, ' '}, {VK_BACK, 8},
                 {VK_RETURN, 13}, {VK_LEFT, 0}, {VK_DELETE, 0}};
    for (const Case& c : cases) {
        g_recorded.clear();
        // Posted before the key is translated, so the order of delivery shows where the character
        // was queued.
        PostMessage(window, WM_USER, 0, 0);
        const MSG key{window, WM_KEYDOWN, c.key, 0, 0, {}};
        // Returns 1 only when the key produces a character; 'A' gives 'a', while Left and Delete
        // give none.
        EXPECT_EQ(TranslateMessage(&key), c.character ? 1 : 0) << c.key;
        PumpWaitingMessages();
        if (c.character) {
            ASSERT_EQ(g_recorded.size(), 2u);
            // The character is delivered ahead of the earlier WM_USER, so it went to the front of
            // the queue.
            EXPECT_EQ(g_recorded[0].message, WM_CHAR);
            EXPECT_EQ(g_recorded[0].wParam, c.character);
        } else {
            ASSERT_EQ(g_recorded.size(), 1u);
        }
        EXPECT_EQ(g_recorded.back().message, WM_USER);
    }
    const MSG notKey{window, WM_CHAR, 'A', 0, 0, {}};
    // A message other than a key press, or a null pointer, translates to nothing.
    EXPECT_FALSE(TranslateMessage(&notKey));
    EXPECT_FALSE(TranslateMessage(nullptr));
}

TEST(MessageQueue, DispatchNeverCallsAMadeUpTimerProcedure) {
    CRecorderScope recorder;
    CScopedClass windowClass;
    CScopedWindow window(MakeWindow(windowClass.name()));
    g_recorded.clear();
    // lParam would be a jump to a bad address if it were trusted.
    const MSG forged{window, WM_TIMER, 1, 0x1234, 0, {}};
    // The forged message returns 0 and nothing reaches the window procedure; a null MSG also
    // returns 0.
    EXPECT_EQ(DispatchMessage(&forged), 0);
    EXPECT_TRUE(g_recorded.empty());
    EXPECT_EQ(DispatchMessage(nullptr), 0);
}

TEST(MessageQueue, AFullQueueRefusesMorePosts) {
    CScopedClass windowClass;
    CScopedWindow window(MakeWindow(windowClass.name()));
    int accepted = 0;
    while (accepted < 20000 && PostMessage(window, WM_USER, 0, 0)) ++accepted;
    // The queue accepts 10000 messages and refuses the next.
    EXPECT_EQ(accepted, 10000);
    EXPECT_EQ(PumpWaitingMessages(), 10000);
    // Once drained, the queue accepts posts again; the last pump empties it before the window is
    // destroyed.
    EXPECT_TRUE(PostMessage(window, WM_USER, 0, 0));
    PumpWaitingMessages();
}

}  // namespace
