/*
 * Tests window properties. It covers client and screen rectangles of a child, WM_SIZE on
 * MoveWindow, and the visible style. It also checks window longs including class extra bytes,
 * subclassing by replacing the procedure, reparenting without cycles, FindWindowEx lookup, and
 * text and font handled by the default procedure.
 */
#include <gtest/gtest.h>

#include "window_test_support.h"

namespace {

// Compares all four edges one by one, since RECT has no equality operator.
bool SameRect(const RECT& a, const RECT& b) {
    return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

TEST(WindowProperties, RectanglesAreClientSizedAndAddUpParents) {
    CScopedClass windowClass;
    CScopedWindow top(CreateWindowEx(0, windowClass.name(), "", 0, 100, 50, 400, 300, nullptr,
                                     nullptr, nullptr, nullptr));
    HWND child = CreateWindowEx(0, windowClass.name(), "", WS_CHILD, 10, 20, 30, 40, top, nullptr,
                                nullptr, nullptr);
    RECT rect;
    ASSERT_TRUE(GetClientRect(child, &rect));
    EXPECT_TRUE(SameRect(rect, RECT{0, 0, 30, 40}));
    ASSERT_TRUE(GetWindowRect(child, &rect));
    // The child's screen rectangle adds the parent's origin (100, 50) to the child's own (10, 20).
    // That gives (110, 70) to (140, 110) for a 30 by 40 child.
    EXPECT_TRUE(SameRect(rect, RECT{110, 70, 140, 110}));
    EXPECT_FALSE(GetClientRect(child, nullptr));
}

TEST(WindowProperties, MoveWindowSendsSizeOnlyWhenTheSizeChanges) {
    CRecorderScope recorder;
    CScopedClass windowClass;
    CScopedWindow window(MakeWindow(windowClass.name(), nullptr, 100, 20));
    // Each case moves the window, and only a change of size sends WM_SIZE. A negative width is
    // taken as 0, so -5 by 7 reports 0 by 7.
    struct Case {
        int x, y, width, height;
        bool sized;
        LPARAM size;
    } cases[] = {
        {5, 5, 100, 20, false, 0},
        {5, 5, 120, 20, true, MAKELPARAM(120, 20)},
        {0, 0, 120, 20, false, 0},
        {0, 0, -5, 7, true, MAKELPARAM(0, 7)},
    };
    for (const Case& c : cases) {
        g_recorded.clear();
        ASSERT_TRUE(MoveWindow(window, c.x, c.y, c.width, c.height, 0));
        auto sizes = Recorded({WM_SIZE});
        ASSERT_EQ(sizes.size(), c.sized ? 1u : 0u) << c.width << "x" << c.height;
        if (c.sized) {
            EXPECT_EQ(sizes[0].lParam, c.size);
        }
    }
}

TEST(WindowProperties, ShowWindowTogglesTheVisibleStyle) {
    CScopedClass windowClass;
    CScopedWindow window(MakeWindow(windowClass.name()));
    EXPECT_FALSE(IsWindowVisible(window));
    // ShowWindow returns whether the window was visible before the call.
    EXPECT_FALSE(ShowWindow(window, SW_SHOW));
    EXPECT_TRUE(IsWindowVisible(window));
    EXPECT_TRUE(GetWindowLongPtr(window, GWL_STYLE) & WS_VISIBLE);
    EXPECT_TRUE(ShowWindow(window, SW_HIDE));
    EXPECT_FALSE(IsWindowVisible(window));
}

TEST(WindowProperties, WindowLongsReadBackAndReturnThePreviousValue) {
    // The class has two LONG_PTR slots of extra bytes, at offsets 0 and sizeof(LONG_PTR).
    CScopedClass windowClass(RecordingProc, 2 * static_cast<int>(sizeof(LONG_PTR)));
    CScopedWindow parent(MakeWindow(windowClass.name()));
    CScopedWindow window(MakeWindow(windowClass.name(), parent, 10, 10, WS_TABSTOP, 77));
    EXPECT_EQ(GetWindowLongPtr(window, GWLP_ID), 77);
    EXPECT_EQ(GetWindowLongPtr(window, GWL_STYLE), static_cast<LONG_PTR>(WS_CHILD | WS_TABSTOP));
    // lastSlot is the offset of the second slot, whose value ends exactly at the end of the extra
    // bytes.
    const int lastSlot = static_cast<int>(sizeof(LONG_PTR));
    struct Case {
        int index;
        LONG_PTR value;
    } cases[] = {
        {GWLP_USERDATA, 0x1234567},      {GWLP_ID, 9}, {GWL_STYLE, WS_CHILD | WS_VISIBLE},
        {GWL_EXSTYLE, WS_EX_CLIENTEDGE}, {0, -5},      {lastSlot, 42},
    };
    for (const Case& c : cases) {
        const LONG_PTR before = GetWindowLongPtr(window, c.index);
        // Each set returns the value read just before it.
        EXPECT_EQ(SetWindowLongPtr(window, c.index, c.value), before) << c.index;
        EXPECT_EQ(GetWindowLongPtr(window, c.index), c.value) << c.index;
    }
    EXPECT_TRUE(IsWindowVisible(window)) << "the style long is the style";
    // Out of the extra bytes: nothing read, nothing written.
    for (int index : {lastSlot + 1, 2 * lastSlot, -2, -100}) {
        EXPECT_EQ(SetWindowLongPtr(window, index, 1), 0) << index;
        EXPECT_EQ(GetWindowLongPtr(window, index), 0) << index;
    }
}

// Answers WM_USER with 99 and forwards everything else to the procedure whose address is stored in
// GWLP_USERDATA, so that value must be set before other messages arrive.
LRESULT SubclassProc(HWND w, UINT m, WPARAM wp, LPARAM lp) {
    if (m == WM_USER) return 99;
    auto previous = reinterpret_cast<WNDPROC>(GetWindowLongPtr(w, GWLP_USERDATA));
    return CallWindowProc(previous, w, m, wp, lp);
}

TEST(WindowProperties, ReplacingTheProcedureSubclassesOneWindow) {
    CRecorderScope recorder;
    CScopedClass windowClass;
    CScopedWindow window(MakeWindow(windowClass.name()));
    const LONG_PTR previous =
        SetWindowLongPtr(window, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(SubclassProc));
    // Replacing the procedure returns the old one, the class's RecordingProc. It is stored in
    // GWLP_USERDATA for SubclassProc to forward to.
    EXPECT_EQ(previous, reinterpret_cast<LONG_PTR>(RecordingProc));
    SetWindowLongPtr(window, GWLP_USERDATA, previous);
    g_recorded.clear();
    EXPECT_EQ(SendMessage(window, WM_USER, 0, 0), 99);
    EXPECT_TRUE(g_recorded.empty());
    SendMessage(window, WM_USER + 1, 0, 0);
    EXPECT_EQ(g_recorded.size(), 1u) << "other messages reach the old procedure";
    EXPECT_EQ(SetWindowLongPtr(window, GWLP_WNDPROC, 0), 0) << "a null procedure is refused";
    EXPECT_EQ(GetWindowLongPtr(window, GWLP_WNDPROC), reinterpret_cast<LONG_PTR>(SubclassProc));
}

TEST(WindowProperties, SetParentMovesWindowsButNeverMakesACycle) {
    CScopedClass windowClass;
    CScopedWindow a(MakeWindow(windowClass.name()));
    CScopedWindow b(MakeWindow(windowClass.name()));
    HWND child = MakeWindow(windowClass.name(), a);
    HWND grandchild = MakeWindow(windowClass.name(), child);
    EXPECT_EQ(SetParent(child, b), a.get());
    EXPECT_EQ(GetParent(child), b.get());
    // Putting b under its own grandchild or under itself would form a cycle, so both calls return
    // nullptr and b stays top-level.
    EXPECT_EQ(SetParent(b, grandchild), nullptr) << "under its own descendant";
    EXPECT_EQ(SetParent(b, b), nullptr) << "under itself";
    EXPECT_EQ(GetParent(b), nullptr);
    // child now belongs to b, so a has no children left.
    EXPECT_EQ(FindWindowEx(b, nullptr, nullptr, nullptr), child);
    EXPECT_EQ(FindWindowEx(a, nullptr, nullptr, nullptr), nullptr);
    DestroyWindow(b.get());
    EXPECT_FALSE(IsWindow(grandchild)) << "destroyed with its new parent";
}

TEST(WindowProperties, FindWindowExWalksChildrenByClassAndText) {
    CScopedClass first, second;
    CScopedWindow parent(MakeWindow(first.name()));
    HWND one = MakeWindow(first.name(), parent, 1, 1, 0, 0, nullptr, "one");
    HWND two = MakeWindow(second.name(), parent, 1, 1, 0, 0, nullptr, "two");
    HWND three = MakeWindow(second.name(), parent, 1, 1, 0, 0, nullptr, "three");
    // Children are searched in creation order. Passing a child as the second argument continues
    // after it, and the class and text filters combine with either form.
    EXPECT_EQ(FindWindowEx(parent, nullptr, nullptr, nullptr), one);
    EXPECT_EQ(FindWindowEx(parent, one, nullptr, nullptr), two);
    EXPECT_EQ(FindWindowEx(parent, nullptr, second.name(), nullptr), two);
    EXPECT_EQ(FindWindowEx(parent, two, second.name(), nullptr), three);
    EXPECT_EQ(FindWindowEx(parent, nullptr, nullptr, "three"), three);
    EXPECT_EQ(FindWindowEx(parent, three, nullptr, nullptr), nullptr);
    char name[64];
    ASSERT_GT(GetClassName(two, name, sizeof name), 0);
    EXPECT_STREQ(name, second.name());
}

TEST(WindowProperties, TextAndFontGoThroughTheDefaultProcedure) {
    CScopedClass windowClass;
    CScopedWindow window(MakeWindow(windowClass.name()));
    ASSERT_TRUE(SetWindowText(window, "abcdef"));
    EXPECT_EQ(GetWindowTextLength(window), 6);
    char small[4];
    // A 4-byte buffer takes three characters and the terminator, and the result is the number of
    // characters copied.
    EXPECT_EQ(GetWindowText(window, small, sizeof small), 3);
    EXPECT_STREQ(small, "abc");
    // A null text clears the window text.
    EXPECT_TRUE(SetWindowText(window, nullptr));
    EXPECT_EQ(GetWindowTextLength(window), 0);
    HGDIOBJ font = GetStockObject(DEFAULT_GUI_FONT);
    ASSERT_NE(font, nullptr);
    EXPECT_NE(font, GetStockObject(SYSTEM_FONT));
    // 999 is not a stock object index, so nullptr comes back.
    EXPECT_EQ(GetStockObject(999), nullptr);
    // WM_GETFONT returns the handle set by WM_SETFONT.
    SendMessage(window, WM_SETFONT, reinterpret_cast<WPARAM>(font), 1);
    EXPECT_EQ(SendMessage(window, WM_GETFONT, 0, 0), reinterpret_cast<LRESULT>(font));
}

}  // namespace
