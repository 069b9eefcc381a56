/*
 * Exercises the toolbar control through its message interface, set up the way a band uses it. A
 * fixture builds a parent window and a toolbar child with a fixed style, then loads three strings,
 * the standard small bitmap and three buttons. It clears the message record afterwards, so each
 * test sees only its own traffic. The tests check string, image and button bookkeeping, item
 * rectangles under an indent, hidden buttons and separators, which window gets WM_COMMAND on a
 * click, and what counts as a click. Clicks come from ClickToolbarButton or from raw
 * WM_LBUTTONDOWN/WM_LBUTTONUP, and results are read from the recorded WM_COMMAND messages.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "window_test_support.h"

namespace {

// The static_assert below pins the combined bits to one fixed value. A change to any of these flag
// constants then breaks the build instead of quietly changing the style the tests run with.
constexpr DWORD kBandToolbarStyle = WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS | WS_TABSTOP |
                                    TBSTYLE_TRANSPARENT | TBSTYLE_CUSTOMERASE | TBSTYLE_LIST |
                                    TBSTYLE_FLAT | TBSTYLE_WRAPABLE | TBSTYLE_TOOLTIPS |
                                    CCS_NODIVIDER | CCS_NOPARENTALIGN | CCS_NORESIZE | CCS_TOP;
static_assert(kBandToolbarStyle == 0x5401BB4D);

// Builds a zero-initialised TBBUTTON, so fields not set here, such as dwData, are zero. The text
// argument is a string index; later tests pass -1 for a button without text.
TBBUTTON Button(int image, int command, int text, BYTE state = TBSTATE_ENABLED,
                BYTE style = BTNS_BUTTON) {
    TBBUTTON button{};
    button.iBitmap = image;
    button.idCommand = command;
    button.fsState = state;
    button.fsStyle = style;
    button.iString = text;
    return button;
}

// A band-like parent holding a toolbar set up the way the band sets up its own.
class ToolbarControl : public ::testing::Test {
  protected:
    // Members are constructed in declaration order. The class exists before the band window (400
    // by 22) is made from it, and the band exists before the toolbar names it as parent.
    CRecorderScope m_recorder;
    CScopedClass m_class;
    CScopedWindow m_band{MakeWindow(m_class.name(), nullptr, 400, 22)};
    CScopedWindow m_toolbar{CreateWindowEx(0, TOOLBARCLASSNAME, "", kBandToolbarStyle, 0, 0, 400,
                                           22, m_band, nullptr, nullptr, nullptr)};

    // An ASSERT in SetUp ends the test before its body runs. TB_ADDSTRINGA takes a list of strings
    // ended by an empty one and returns the first new index, 0 here; TB_ADDBITMAP likewise returns
    // the first new image index. The buttons use strings 0 to 2 and commands 102, 103 and 105,
    // which leaves 104 free for the not-found cases.
    void SetUp() override {
        ASSERT_TRUE(IsWindow(m_toolbar));
        SendMessage(m_toolbar, TB_SETEXTENDEDSTYLE, 0, TBSTYLE_EX_MIXEDBUTTONS);
        SendMessage(m_toolbar, TB_BUTTONSTRUCTSIZE, sizeof(TBBUTTON), 0);
        SendMessage(m_toolbar, TB_SETMAXTEXTROWS, 1, 0);
        const char texts[] = "Next\0Forget\0Status\0";
        ASSERT_EQ(SendMessage(m_toolbar, TB_ADDSTRINGA, 0, reinterpret_cast<LPARAM>(texts)), 0);
        TBADDBITMAP standard{HINST_COMMCTRL, IDB_STD_SMALL_COLOR};
        ASSERT_EQ(SendMessage(m_toolbar, TB_ADDBITMAP, 0, reinterpret_cast<LPARAM>(&standard)), 0);
        const TBBUTTON buttons[] = {Button(STD_FIND, 102, 0), Button(STD_DELETE, 103, 1),
                                    Button(STD_PROPERTIES, 105, 2)};
        ASSERT_TRUE(SendMessage(m_toolbar, TB_ADDBUTTONSA, 3, reinterpret_cast<LPARAM>(buttons)));
        // Drops everything recorded during set-up, so assertions on recorded messages see only
        // what the test itself caused.
        g_recorded.clear();
    }

    RECT ItemRect(int index) {
        // The -1 sentinel makes a failed TB_GETITEMRECT show in the returned rectangle as well as
        // through the EXPECT.
        RECT rect{-1, -1, -1, -1};
        EXPECT_TRUE(SendMessage(m_toolbar, TB_GETITEMRECT, index, reinterpret_cast<LPARAM>(&rect)));
        return rect;
    }

    // The commands that reached a window as WM_COMMAND from the toolbar.
    std::vector<WPARAM> CommandsTo(HWND window) {
        // Only WM_COMMAND messages whose lParam is this toolbar's handle count, so commands from
        // other controls to the same window are ignored.
        std::vector<WPARAM> commands;
        for (const auto& m : Recorded({WM_COMMAND})) {
            if (m.window == window && m.lParam == reinterpret_cast<LPARAM>(m_toolbar.get())) {
                commands.push_back(m.wParam);
            }
        }
        return commands;
    }
};

TEST_F(ToolbarControl, KeepsStringsButtonsAndSettings) {
    // TB_SETEXTENDEDSTYLE answers with the previous extended style, which is still the one set in
    // SetUp.
    EXPECT_EQ(SendMessage(m_toolbar, TB_GETEXTENDEDSTYLE, 0, 0), TBSTYLE_EX_MIXEDBUTTONS);
    EXPECT_EQ(SendMessage(m_toolbar, TB_SETEXTENDEDSTYLE, 0, 0), TBSTYLE_EX_MIXEDBUTTONS);
    EXPECT_EQ(SendMessage(m_toolbar, TB_GETTEXTROWS, 0, 0), 1);
    EXPECT_EQ(SendMessage(m_toolbar, TB_BUTTONCOUNT, 0, 0), 3);
    // Strings continue from the last index; an empty list adds nothing.
    const char more[] = "Extra\0";
    EXPECT_EQ(SendMessage(m_toolbar, TB_ADDSTRINGA, 0, reinterpret_cast<LPARAM>(more)), 3);
    EXPECT_EQ(SendMessage(m_toolbar, TB_ADDSTRINGA, 0, reinterpret_cast<LPARAM>("")), -1);
    // With a nonzero wParam the same list is refused with -1.
    EXPECT_EQ(SendMessage(m_toolbar, TB_ADDSTRINGA, 1, reinterpret_cast<LPARAM>(more)), -1);
    struct Case {
        int index;
        const char* text;
    } strings[] = {{0, "Next"}, {1, "Forget"}, {2, "Status"}, {3, "Extra"}};
    for (const Case& c : strings) {
        char text[16];
        // The low word of wParam is the buffer size and the high word the string index. The result
        // is the length without the terminator, for example 6 for "Forget".
        EXPECT_EQ(SendMessage(m_toolbar, TB_GETSTRINGA, MAKEWPARAM(sizeof text, c.index),
                              reinterpret_cast<LPARAM>(text)),
                  static_cast<LRESULT>(std::strlen(c.text)));
        EXPECT_STREQ(text, c.text);
    }
    // Index 4 was never added, so -1 comes back even though no buffer is given.
    EXPECT_EQ(SendMessage(m_toolbar, TB_GETSTRINGA, MAKEWPARAM(16, 4), 0), -1);
    // Images continue after the standard ones.
    TBADDBITMAP own{nullptr, 0};
    // wParam 2 asks for two images with no instance. The return is their first index, which
    // follows the standard images.
    EXPECT_EQ(SendMessage(m_toolbar, TB_ADDBITMAP, 2, reinterpret_cast<LPARAM>(&own)),
              kStandardImageCount);
    TBBUTTON button{};
    ASSERT_TRUE(SendMessage(m_toolbar, TB_GETBUTTON, 1, reinterpret_cast<LPARAM>(&button)));
    EXPECT_EQ(button.idCommand, 103);
    EXPECT_EQ(button.iBitmap, STD_DELETE);
    EXPECT_EQ(button.iString, 1);
    EXPECT_EQ(button.fsState, TBSTATE_ENABLED);
    // Only indices 0 to 2 exist, so index 3 fails.
    EXPECT_FALSE(SendMessage(m_toolbar, TB_GETBUTTON, 3, reinterpret_cast<LPARAM>(&button)));
    EXPECT_EQ(SendMessage(m_toolbar, TB_COMMANDTOINDEX, 105, 0), 2);
    EXPECT_EQ(SendMessage(m_toolbar, TB_COMMANDTOINDEX, 104, 0), -1);
}

// A record size announced for another layout must not make the toolbar read
// the caller's array with the wrong step.
TEST_F(ToolbarControl, ButtonsAreReadWithTheLayersOwnRecordSize) {
    // 20 is announced as the record size, yet the array below is laid out as TBBUTTON records.
    // Index 4 is the second new button, after the three from set-up.
    SendMessage(m_toolbar, TB_BUTTONSTRUCTSIZE, 20, 0);
    const TBBUTTON more[] = {Button(1, 201, -1), Button(2, 202, -1)};
    ASSERT_TRUE(SendMessage(m_toolbar, TB_ADDBUTTONSA, 2, reinterpret_cast<LPARAM>(more)));
    TBBUTTON button{};
    ASSERT_TRUE(SendMessage(m_toolbar, TB_GETBUTTON, 4, reinterpret_cast<LPARAM>(&button)));
    EXPECT_EQ(button.idCommand, 202);
    EXPECT_EQ(button.iBitmap, 2);
    EXPECT_EQ(button.iString, -1);
}

TEST_F(ToolbarControl, ItemRectanglesFollowTheIndent) {
    struct Case {
        int indent;
        int lefts[3];
    } cases[] = {{0, {0, 24, 48}}, {328, {328, 352, 376}}, {-10, {-10, 14, 38}}};
    for (const Case& c : cases) {
        // The signed indent travels through WPARAM, so -10 must survive the cast both ways.
        EXPECT_TRUE(SendMessage(m_toolbar, TB_SETINDENT, static_cast<WPARAM>(c.indent), 0));
        for (int i = 0; i < 3; ++i) {
            const RECT rect = ItemRect(i);
            EXPECT_EQ(rect.left, c.lefts[i]) << "indent " << c.indent << " button " << i;
            EXPECT_EQ(rect.right - rect.left, kToolbarButtonWidth);
            EXPECT_EQ(rect.bottom - rect.top, kToolbarButtonHeight);
        }
    }
    RECT rect;
    // Index 3 does not exist, and a null rectangle pointer is refused.
    EXPECT_FALSE(SendMessage(m_toolbar, TB_GETITEMRECT, 3, reinterpret_cast<LPARAM>(&rect)));
    EXPECT_FALSE(SendMessage(m_toolbar, TB_GETITEMRECT, 0, 0));
}

TEST_F(ToolbarControl, HiddenButtonsTakeNoRoomAndSeparatorsTheirWidth) {
    SendMessage(m_toolbar, TB_SETINDENT, 100, 0);
    // Hiding command 103 (index 1) leaves no rectangle for it and moves index 2 to 100 + 24 = 124,
    // right after button 0.
    SendMessage(m_toolbar, TB_HIDEBUTTON, 103, 1);
    RECT rect;
    EXPECT_FALSE(SendMessage(m_toolbar, TB_GETITEMRECT, 1, reinterpret_cast<LPARAM>(&rect)));
    EXPECT_EQ(ItemRect(2).left, 124);
    // Separators take their width from iBitmap. The first, with 0, spans 148 to 156, so a zero
    // width becomes 8. The second, with 5, spans 156 to 161.
    const TBBUTTON separators[] = {Button(0, 0, -1, 0, BTNS_SEP), Button(5, 0, -1, 0, BTNS_SEP)};
    SendMessage(m_toolbar, TB_ADDBUTTONSA, 2, reinterpret_cast<LPARAM>(separators));
    EXPECT_EQ(ItemRect(3).left, 148);
    EXPECT_EQ(ItemRect(3).right, 156);
    EXPECT_EQ(ItemRect(4).right, 161);
}

TEST_F(ToolbarControl, AClickCommandsTheParentItWasCreatedWith) {
    CScopedWindow host(MakeWindow(m_class.name()));
    // A band site takes the toolbar under its own window; commands still go to the band.
    ASSERT_EQ(SetParent(m_toolbar, host), m_band.get());
    ASSERT_TRUE(ClickToolbarButton(m_toolbar, 103));
    EXPECT_EQ(CommandsTo(m_band), std::vector<WPARAM>{MAKEWPARAM(103, BN_CLICKED)});
    EXPECT_TRUE(CommandsTo(host).empty());
    EXPECT_FALSE(SendMessage(m_toolbar, TB_ISBUTTONPRESSED, 103, 0)) << "released after the click";
    // No button carries command 104, so the click helper reports failure.
    EXPECT_FALSE(ClickToolbarButton(m_toolbar, 104));

    g_recorded.clear();
    // TB_SETPARENT changes where commands go and returns the previous target, the band. After it,
    // the next click commands host.
    EXPECT_EQ(SendMessage(m_toolbar, TB_SETPARENT, reinterpret_cast<WPARAM>(host.get()), 0),
              reinterpret_cast<LRESULT>(m_band.get()));
    ClickToolbarButton(m_toolbar, 105);
    EXPECT_EQ(CommandsTo(host), std::vector<WPARAM>{MAKEWPARAM(105, BN_CLICKED)});
}

TEST_F(ToolbarControl, OnlyAPressAndReleaseOnOneEnabledButtonCommands) {
    SendMessage(m_toolbar, TB_SETINDENT, 328, 0);
    // x is the middle of the button's rectangle and y is 5, inside the 22-pixel-high toolbar. With
    // indent 328, button 0 spans 328 to 352, so its middle is 340 and button 1's is 364.
    auto middleOf = [&](int index) {
        const RECT r = ItemRect(index);
        return MAKELPARAM(static_cast<WORD>((r.left + r.right) / 2), 5);
    };
    // Pressing and releasing on different buttons runs nothing.
    SendMessage(m_toolbar, WM_LBUTTONDOWN, MK_LBUTTON, middleOf(0));
    EXPECT_TRUE(SendMessage(m_toolbar, TB_ISBUTTONPRESSED, 102, 0));
    SendMessage(m_toolbar, WM_LBUTTONUP, 0, middleOf(1));
    EXPECT_FALSE(SendMessage(m_toolbar, TB_ISBUTTONPRESSED, 102, 0));
    // A click left of the buttons hits nothing.
    SendMessage(m_toolbar, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(10, 5));
    SendMessage(m_toolbar, WM_LBUTTONUP, 0, MAKELPARAM(10, 5));
    // A disabled button runs nothing; enabled again, it does.
    EXPECT_TRUE(SendMessage(m_toolbar, TB_ENABLEBUTTON, 102, 0));
    EXPECT_FALSE(SendMessage(m_toolbar, TB_ISBUTTONENABLED, 102, 0));
    ClickToolbarButton(m_toolbar, 102);
    // g_recorded was not cleared since set-up, so this also shows that the mismatched press and
    // release and the click at x = 10 produced no command.
    EXPECT_TRUE(CommandsTo(m_band).empty());
    SendMessage(m_toolbar, TB_ENABLEBUTTON, 102, 1);
    ClickToolbarButton(m_toolbar, 102);
    EXPECT_EQ(CommandsTo(m_band), std::vector<WPARAM>{MAKEWPARAM(102, BN_CLICKED)});
    // TB_PRESSBUTTON only shows the button pressed.
    g_recorded.clear();
    EXPECT_TRUE(SendMessage(m_toolbar, TB_PRESSBUTTON, 105, 1));
    EXPECT_TRUE(SendMessage(m_toolbar, TB_ISBUTTONPRESSED, 105, 0));
    EXPECT_TRUE(CommandsTo(m_band).empty());
    // TB_GETSTATE reports both state bits, and -1 for a command that no button has.
    EXPECT_EQ(SendMessage(m_toolbar, TB_GETSTATE, 105, 0), TBSTATE_ENABLED | TBSTATE_PRESSED);
    EXPECT_EQ(SendMessage(m_toolbar, TB_GETSTATE, 999, 0), -1);
}

TEST_F(ToolbarControl, ACommandHandlerMayDestroyTheToolbar) {
    // The band's WM_COMMAND handler destroys the toolbar while the click is still being delivered.
    // The click must still report success, and the toolbar must be gone afterwards.
    g_reaction = [&](HWND w, UINT m, WPARAM, LPARAM) -> std::optional<LRESULT> {
        if (w == m_band.get() && m == WM_COMMAND) DestroyWindow(m_toolbar);
        return std::nullopt;
    };
    EXPECT_TRUE(ClickToolbarButton(m_toolbar, 102));
    EXPECT_FALSE(IsWindow(m_toolbar));
    // Reset so the reaction cannot fire in later tests; failed EXPECTs above do not skip this
    // line.
    g_reaction = nullptr;
}

// A superclass that does its own set-up in WM_CREATE without passing WM_CREATE on.
WNDPROC g_toolbarProc = nullptr;
// Handles WM_CREATE itself: it adds one button with command 7 and no text, then returns 0 without
// calling the base procedure. Every other message goes to the toolbar procedure saved in
// g_toolbarProc, which must be set before any window of this class is created.
LRESULT OwnCreateToolbarProc(HWND w, UINT m, WPARAM wp, LPARAM lp) {
    if (m == WM_CREATE) {
        const TBBUTTON button = Button(0, 7, -1);
        SendMessage(w, TB_ADDBUTTONSA, 1, reinterpret_cast<LPARAM>(&button));
        return 0;
    }
    return CallWindowProc(g_toolbarProc, w, m, wp, lp);
}

TEST(ToolbarSuperclass, WorksWhenTheSuperclassKeepsWmCreate) {
    CRecorderScope recorder;
    CScopedClass parentClass;
    WNDCLASS info{};
    // The class record is copied from the toolbar class, so only the name and the procedure differ
    // from the base.
    ASSERT_TRUE(GetClassInfo(nullptr, TOOLBARCLASSNAME, &info));
    g_toolbarProc = info.lpfnWndProc;
    const std::string name = MakeUniqueClassName("TROVETOOLBAR");
    info.lpszClassName = name.c_str();
    info.lpfnWndProc = OwnCreateToolbarProc;
    ASSERT_NE(RegisterClass(&info), 0);
    {
        // Both windows live in this inner scope, so they are destroyed before UnregisterClass,
        // which is refused while windows of the class exist.
        CScopedWindow parent(MakeWindow(parentClass.name()));
        CScopedWindow toolbar(CreateWindowEx(0, name.c_str(), "", WS_CHILD, 0, 0, 100, 22, parent,
                                             nullptr, nullptr, nullptr));
        // The button added in WM_CREATE is kept, and clicking it commands the parent given at
        // creation.
        EXPECT_EQ(SendMessage(toolbar, TB_BUTTONCOUNT, 0, 0), 1);
        ASSERT_TRUE(ClickToolbarButton(toolbar, 7));
        auto commands = Recorded({WM_COMMAND});
        ASSERT_EQ(commands.size(), 1u);
        EXPECT_EQ(commands[0].window, parent.get());
        EXPECT_EQ(commands[0].wParam, MAKEWPARAM(7, BN_CLICKED));
    }
    EXPECT_TRUE(UnregisterClass(name.c_str(), nullptr));
}

TEST(ToolbarSuperclass, ClickOnAWindowThatIsNoToolbarDoesNothing) {
    CRecorderScope recorder;
    CScopedClass plain;
    CScopedWindow window(MakeWindow(plain.name()));
    // Neither a window of a plain class nor an edit control is a toolbar, so the click helper
    // returns false for both.
    EXPECT_FALSE(ClickToolbarButton(window, 0));
    CScopedWindow edit(
        CreateWindowEx(0, WC_EDIT, "", 0, 0, 0, 50, 20, nullptr, nullptr, nullptr, nullptr));
    SetWindowText(edit, "x");
    EXPECT_FALSE(ClickToolbarButton(edit, 0));
    // The toolbar procedure called on an edit window falls back to default processing.
    WNDCLASS info{};
    GetClassInfo(nullptr, TOOLBARCLASSNAME, &info);
    EXPECT_EQ(CallWindowProc(info.lpfnWndProc, edit, TB_BUTTONCOUNT, 0, 0), 0);
}

}  // namespace
