// The band, toolbar and edit box windows on the headless window layer:
// classes and creation, layout, completion, key handling, commands and the
// completion timer.
#include "browser/band_window.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>

#include "browser/band_test_support.h"
#include "support/fake_band_site.h"

namespace {

// Copies a window's text into a 256-byte buffer, so at most 255 characters come back; that is
// enough for the short terms these tests type.
std::string TextOf(HWND window) {
    char buffer[256] = {};
    GetWindowText(window, buffer, sizeof buffer);
    return buffer;
}

// Start and end offsets of an edit box's selection; equal values mean a caret with nothing
// selected.
struct Selection {
    DWORD start = 0;
    DWORD end = 0;
};
Selection SelectionOf(HWND edit) {
    Selection s;
    // EM_GETSEL writes the start through the pointer passed as wParam and the end through the one
    // passed as lParam.
    SendMessage(edit, EM_GETSEL, reinterpret_cast<WPARAM>(&s.start),
                reinterpret_cast<LPARAM>(&s.end));
    return s;
}

std::string ClassOf(HWND window) {
    char name[64] = {};
    GetClassName(window, name, sizeof name);
    return name;
}

// Keeps every focus report from the edit box in order, so a test can check that one event gave
// exactly one report with the expected value.
class CRecordingFocusOwner : public ISearchFocusOwner {
  public:
    void NotifyFocus(bool hasFocus) override { reports.push_back(hasFocus); }
    std::vector<bool> reports;
};

class BandWindowTest : public BandTest {
  protected:
    // The owner is attached before Create, and the three handles are read only once Create has
    // succeeded.
    void SetUp() override {
        BandTest::SetUp();
        m_band.Toolbar().Edit().SetOwner(&m_owner);
        ASSERT_TRUE(m_band.Create(m_host));
        m_toolbar = m_band.Toolbar().Window();
        m_edit = m_band.Toolbar().Edit().Window();
    }
    void TearDown() override {
        // Detaching the browser must end the band's hold on it; a nonzero count would leave the
        // toolbar referring to m_browser after the fixture ends.
        m_band.Toolbar().SetBrowser(nullptr);
        EXPECT_EQ(m_browser.Held(), 0);
        BandTest::TearDown();
    }

    // Types a key as the host does: through the band's key handling, then
    // the message loop delivers the character it made.
    HRESULT Type(WPARAM key) {
        MSG message = KeyDown(m_edit, key);
        // The key first goes through the edit box's accelerator handling, as the host would send
        // it.
        const HRESULT hr = m_band.Toolbar().Edit().TranslateAcceleratorIO(&message);
        // Pumping delivers whatever the translation queued, such as the character or a posted
        // command, so its effects have happened when Type returns.
        PumpWaitingMessages();
        return hr;
    }

    CRecordingFocusOwner m_owner;
    CFakeBrowser m_browser;  // outlives the band, which may hold it
    CBandWindow m_band;
    HWND m_toolbar = nullptr;
    HWND m_edit = nullptr;
};

TEST_F(BandWindowTest, CreatesThreeWindowsOfTheirClassesWithTheirStyles) {
    const HWND band = m_band.Window();
    // The parent chain runs host, band, toolbar, edit box.
    EXPECT_EQ(GetParent(band), m_host);
    EXPECT_EQ(GetParent(m_toolbar), band);
    EXPECT_EQ(GetParent(m_edit), m_toolbar);

    EXPECT_EQ(ClassOf(band), CBandWindow::ClassName());
    // rfind with position 0 can match only at the start, so this checks that the class name begins
    // with the fixed prefix.
    EXPECT_EQ(ClassOf(band).rfind("Pathmere.Band:", 0), 0u);
    EXPECT_EQ(ClassOf(m_toolbar), "TROVETOOLBAR");
    EXPECT_EQ(ClassOf(m_edit), "EDITTROVE");

    WNDCLASS info{};
    ASSERT_TRUE(GetClassInfo(nullptr, CBandWindow::ClassName(), &info));
    EXPECT_EQ(info.style, CS_HREDRAW | CS_VREDRAW | CS_DBLCLKS);
    EXPECT_EQ(info.hCursor, LoadCursor(nullptr, IDC_ARROW));

    // Exactly WS_CHILD, without WS_VISIBLE.
    EXPECT_EQ(static_cast<DWORD>(GetWindowLongPtr(band, GWL_STYLE)), WS_CHILD) << "never visible";
    EXPECT_EQ(static_cast<DWORD>(GetWindowLongPtr(m_toolbar, GWL_STYLE)), 0x5401BB4Du);
    EXPECT_EQ(static_cast<DWORD>(GetWindowLongPtr(m_edit, GWL_STYLE)),
              WS_CHILD | WS_VISIBLE | ES_AUTOHSCROLL);
    EXPECT_EQ(static_cast<DWORD>(GetWindowLongPtr(m_edit, GWL_EXSTYLE)), WS_EX_CLIENTEDGE);
    EXPECT_EQ(reinterpret_cast<HGDIOBJ>(SendMessage(m_edit, WM_GETFONT, 0, 0)),
              GetStockObject(DEFAULT_GUI_FONT));

    // Client rectangles start at 0,0, so right and bottom are the width and height: the 400 by 22
    // host from the fixture.
    RECT bandRect{}, toolbarRect{};
    GetClientRect(band, &bandRect);
    GetClientRect(m_toolbar, &toolbarRect);
    EXPECT_EQ(bandRect.right, 400);
    EXPECT_EQ(bandRect.bottom, 22);
    EXPECT_EQ(toolbarRect.right, 400) << "the toolbar covers the band";
}

TEST_F(BandWindowTest, ToolbarHoldsTheThreeButtonsWithImagesAndTexts) {
    // Mixed buttons is the only extended style, and the labels use a single text row.
    EXPECT_EQ(SendMessage(m_toolbar, TB_GETEXTENDEDSTYLE, 0, 0),
              static_cast<LRESULT>(TBSTYLE_EX_MIXEDBUTTONS));
    EXPECT_EQ(SendMessage(m_toolbar, TB_GETTEXTROWS, 0, 0), 1);
    ASSERT_EQ(SendMessage(m_toolbar, TB_BUTTONCOUNT, 0, 0), 3);
    struct Expected {
        int command;
        int image;
        const char* text;
    } expected[] = {
        {102, STD_FIND, "Next Page with these words"},
        {103, STD_DELETE, "Forget Page and goto Next Page with these words"},
        {105, STD_PROPERTIES, "Pathmere status and settings"},
    };
    for (int i = 0; i < 3; ++i) {
        TBBUTTON button{};
        ASSERT_TRUE(SendMessage(m_toolbar, TB_GETBUTTON, i, reinterpret_cast<LPARAM>(&button)));
        EXPECT_EQ(button.idCommand, expected[i].command);
        EXPECT_EQ(button.iBitmap, expected[i].image);
        EXPECT_EQ(button.fsState, TBSTATE_ENABLED);
        EXPECT_EQ(button.fsStyle, BTNS_BUTTON);
        EXPECT_EQ(button.dwData, 0u);
        char text[128] = {};
        // The low word of wParam gives the buffer size, and the high word gives the button's
        // string index.
        SendMessage(m_toolbar, TB_GETSTRINGA, MAKEWPARAM(sizeof text, button.iString),
                    reinterpret_cast<LPARAM>(text));
        EXPECT_STREQ(text, expected[i].text);
    }
}

// A toolbar 400 pixels wide with 24-pixel buttons: indent 328 puts the
// buttons at the right end, and the edit box takes 325 pixels from the left.
TEST_F(BandWindowTest, LayoutPutsTheEditBoxBeforeTheButtonsAtTheRightEnd) {
    // Three buttons of kToolbarButtonWidth each take 72 pixels, so the indent is width minus 72
    // and the edit box is 3 pixels narrower than the indent: 250 gives 178 and 175.
    struct Case {
        int width;
        int indent;
        int editWidth;
    } cases[] = {{400, 328, 325}, {250, 178, 175}, {600, 528, 525}};
    for (const Case& c : cases) {
        MoveWindow(m_host, 0, 0, c.width, 22, 1);
        // Create is called again after the host is resized, and the test expects the layout to
        // follow the new width.
        ASSERT_TRUE(m_band.Create(m_host)) << "sited again at the new size";
        RECT first{};
        ASSERT_TRUE(SendMessage(m_toolbar, TB_GETITEMRECT, 0, reinterpret_cast<LPARAM>(&first)));
        EXPECT_EQ(first.left, c.indent) << c.width;
        EXPECT_EQ(first.right - first.left, kToolbarButtonWidth);
        RECT edit{}, toolbar{};
        GetWindowRect(m_edit, &edit);
        GetWindowRect(m_toolbar, &toolbar);
        // The edit box starts at the toolbar's top-left corner and is as tall as the host.
        EXPECT_EQ(edit.left, toolbar.left) << c.width;
        EXPECT_EQ(edit.top, toolbar.top);
        EXPECT_EQ(edit.right - edit.left, c.editWidth) << c.width;
        EXPECT_EQ(edit.bottom - edit.top, 22);
    }
}

TEST_F(BandWindowTest, TypingCompletesFromRememberedTermsWithTheTailSelected) {
    RememberTerms({"cat food"});
    // 'C' alone already completes to the remembered term, because RememberTerms left the cache
    // empty and the change loads it from the term store.
    Type('C');
    EXPECT_EQ(TextOf(m_edit), "cat food");
    Type('A');
    EXPECT_EQ(TextOf(m_edit), "cat food");
    Selection s = SelectionOf(m_edit);
    // Typed "ca" is 2 characters, so the selection covers the completed tail "t food", offsets 2
    // to 8.
    EXPECT_EQ(s.start, 2u);
    EXPECT_EQ(s.end, 8u);
    // Typing the next letter replaces the selection and completes again.
    Type('T');
    EXPECT_EQ(TextOf(m_edit), "cat food");
    s = SelectionOf(m_edit);
    // Typing 'T' replaces the selected tail, leaving "cat", and the new completion selects offsets
    // 3 to 8.
    EXPECT_EQ(s.start, 3u);
    EXPECT_EQ(s.end, 8u);
    EXPECT_EQ(m_band.Toolbar().Edit().CompletionAllowed(), 1);
}

TEST_F(BandWindowTest, TextWithoutARememberedBeginningStaysAsTyped) {
    RememberTerms({"cat food"});
    Type('D');
    Type('O');
    EXPECT_EQ(TextOf(m_edit), "do");
    const Selection s = SelectionOf(m_edit);
    // No remembered term begins with "do", so nothing is added and the caret sits after the two
    // typed letters.
    EXPECT_EQ(s.start, 2u);
    EXPECT_EQ(s.end, 2u);
}

// Deleting the completed tail must not complete it back.
TEST_F(BandWindowTest, BackspaceAndDeleteDoNotComplete) {
    // Each key starts from a fresh state: the terms go back into the store, the cache is emptied
    // and the edit box is cleared.
    for (WPARAM key : {VK_BACK, VK_DELETE}) {
        RememberTerms({"cat food"});
        SetWindowText(m_edit, "");
        Type('C');
        Type('A');
        ASSERT_EQ(TextOf(m_edit), "cat food");
        EXPECT_EQ(Type(key), S_OK);
        // The key removes the selected tail "t food" and CompletionAllowed drops to 0, so the
        // change this makes is not completed again.
        EXPECT_EQ(TextOf(m_edit), "ca") << key;
        EXPECT_EQ(m_band.Toolbar().Edit().CompletionAllowed(), 0);
        // The next ordinary key completes again.
        Type('T');
        EXPECT_EQ(TextOf(m_edit), "cat food") << key;
    }
}

TEST_F(BandWindowTest, ReturnPostsTheSearchCommandToTheToolbarAndRunsIt) {
    CFakeBrowser& browser = m_browser;
    browser.m_location = "http://start.example/";
    m_band.Toolbar().SetBrowser(&browser);
    SetWindowText(m_edit, "cat food");

    MSG message = KeyDown(m_edit, VK_RETURN);
    EXPECT_EQ(m_band.Toolbar().Edit().TranslateAcceleratorIO(&message), S_OK);
    // A zeroed wParam stops the host from acting on the key after S_OK.
    EXPECT_EQ(message.wParam, 0u) << "the key code is taken out";
    MSG queued{};
    // PM_NOREMOVE leaves the message in the queue, so the later pump still delivers it.
    ASSERT_TRUE(PeekMessage(&queued, nullptr, 0, 0, PM_NOREMOVE));
    EXPECT_EQ(queued.hwnd, m_toolbar);
    EXPECT_EQ(queued.message, 0x800u);
    EXPECT_EQ(queued.wParam, 0u);
    EXPECT_EQ(queued.lParam, 0);
    // The search runs only once the toolbar handles the posted 0x800.
    EXPECT_EQ(browser.m_stops, 0) << "nothing runs before the message is delivered";

    PumpWaitingMessages();
    EXPECT_EQ(browser.m_stops, 1);
    EXPECT_EQ(m_band.Toolbar().State().currentAddress, "http://start.example/");
    EXPECT_EQ(m_band.Toolbar().State().searchText, "cat food");
    EXPECT_TRUE(g_termCache.FindTerm("cat food")) << "the search text is remembered";
    // The search stops the browser once and keeps the address and the typed text in the toolbar
    // state; with an empty store it finds no page to navigate to.
    EXPECT_TRUE(browser.m_navigations.empty()) << "an empty store finds nothing";
}

TEST_F(BandWindowTest, TabReportsTheFocusLossAndIsLeftToTheHost) {
    SetWindowText(m_edit, "cat");
    MSG message = KeyDown(m_edit, VK_TAB);
    // S_FALSE hands Tab back to the host, after the owner has been told that focus is leaving.
    EXPECT_EQ(m_band.Toolbar().Edit().TranslateAcceleratorIO(&message), S_FALSE);
    EXPECT_EQ(m_owner.reports, std::vector<bool>{false});
    MSG queued{};
    EXPECT_FALSE(PeekMessage(&queued, nullptr, 0, 0, PM_NOREMOVE)) << "Tab is not translated";
    EXPECT_EQ(TextOf(m_edit), "cat");
}

TEST_F(BandWindowTest, FocusOnTheEditBoxIsReported) {
    SetFocus(m_edit);
    EXPECT_EQ(m_owner.reports, std::vector<bool>{true});
    // Losing focus any other way produces no report, so the list keeps its single true.
    SetFocus(nullptr);
    EXPECT_EQ(m_owner.reports, std::vector<bool>{true}) << "losing it is reported by Tab only";
}

TEST_F(BandWindowTest, ButtonsAndPrivateMessagesRunTheirCommands) {
    CFakeBrowser& browser = m_browser;
    m_band.Toolbar().SetBrowser(&browser);
    SetWindowText(m_edit, "cat food");

    // A button press reaches the band window, which chains it to the toolbar.
    ASSERT_TRUE(ClickToolbarButton(m_toolbar, 102));
    // Button 102 and button 103 each add one Stop; button 105 instead navigates to the status page
    // with no extra arguments.
    EXPECT_EQ(browser.m_stops, 1);
    ASSERT_TRUE(ClickToolbarButton(m_toolbar, 103));
    EXPECT_EQ(browser.m_stops, 2);
    ASSERT_TRUE(ClickToolbarButton(m_toolbar, 105));
    ASSERT_EQ(browser.m_navigations.size(), 1u);
    EXPECT_EQ(browser.m_navigations[0].url, g_statusPageUrl);
    EXPECT_TRUE(browser.m_navigations[0].ExtraArgumentsEmpty());

    // WM_COMMAND with ids 102, 103 or 105 is answered with 0 by either window. Id 104, or
    // notification code 1 in the high word, is answered with -1 and does nothing. The private
    // messages 0x800 and 0x801 each stop the browser, and 0x802 navigates.
    struct Case {
        HWND window;
        UINT message;
        WPARAM wParam;
        LRESULT answer;
        int stops;        // Stop calls added
        int navigations;  // navigations added
    } cases[] = {
        {m_band.Window(), WM_COMMAND, MAKEWPARAM(102, 0), 0, 1, 0},
        {m_toolbar, WM_COMMAND, MAKEWPARAM(103, 0), 0, 1, 0},
        {m_band.Window(), WM_COMMAND, MAKEWPARAM(105, 0), 0, 0, 1},
        {m_band.Window(), WM_COMMAND, MAKEWPARAM(104, 0), -1, 0, 0},
        {m_band.Window(), WM_COMMAND, MAKEWPARAM(102, 1), -1, 0, 0},
        {m_toolbar, 0x800, 0, 0, 1, 0},
        {m_band.Window(), 0x801, 0, 0, 1, 0},
        {m_toolbar, 0x802, 0, 0, 0, 1},
    };
    for (const Case& c : cases) {
        // The counts are taken before each send, so each case checks only what that one message
        // added.
        const int stops = browser.m_stops;
        const size_t navigations = browser.m_navigations.size();
        EXPECT_EQ(SendMessage(c.window, c.message, c.wParam, 0), c.answer)
            << c.message << " " << c.wParam;
        EXPECT_EQ(browser.m_stops - stops, c.stops) << c.message << " " << c.wParam;
        EXPECT_EQ(browser.m_navigations.size() - navigations, static_cast<size_t>(c.navigations));
    }
}

TEST_F(BandWindowTest, CommandsWithoutABrowserDoNothing) {
    SetWindowText(m_edit, "cat food");
    // With no browser set, the private messages are still answered with 0, and the search text is
    // not added to the cache.
    EXPECT_EQ(SendMessage(m_toolbar, 0x800, 0, 0), 0);
    EXPECT_EQ(SendMessage(m_toolbar, 0x802, 0, 0), 0);
    EXPECT_FALSE(g_termCache.FindTerm("cat food"));
}

TEST_F(BandWindowTest, MenuPopupInitialisationIsAnsweredWithZero) {
    // Both the edit box and the toolbar answer WM_INITMENUPOPUP with 0.
    EXPECT_EQ(SendMessage(m_edit, WM_INITMENUPOPUP, 0, 0), 0);
    EXPECT_EQ(SendMessage(m_toolbar, WM_INITMENUPOPUP, 0, 0), 0);
}

// The timer empties the cache while the user is idle; the next keystroke
// loads it again.
TEST_F(BandWindowTest, CompletionTimerEmptiesTheCacheEverySecond) {
    // From here until the end of the scope, window time moves only through AdvanceWindowClock.
    CManualClock clock;
    RememberTerms({"cat food", "dog"});
    Type('C');
    ASSERT_EQ(g_termCache.Count(), 2) << "the change loaded the cache";
    // At 999 milliseconds the timer has not fired, and both terms are still cached; one more
    // millisecond brings it to 1000, and the cache empties.
    AdvanceWindowClock(999);
    PumpWaitingMessages();
    EXPECT_EQ(g_termCache.Count(), 2);
    AdvanceWindowClock(1);
    PumpWaitingMessages();
    EXPECT_EQ(g_termCache.Count(), 0);

    SetWindowText(m_edit, "");
    // 'D' loads the cache again and completes to "dog", and a further 1000 milliseconds empties
    // the cache again.
    Type('D');
    EXPECT_EQ(TextOf(m_edit), "dog");
    EXPECT_EQ(g_termCache.Count(), 2);
    AdvanceWindowClock(1000);
    PumpWaitingMessages();
    EXPECT_EQ(g_termCache.Count(), 0) << "the timer repeats";
}

TEST_F(BandWindowTest, DestroyingTheBandDestroysItsWindowsAndReleasesTheBrowser) {
    CFakeBrowser browser;
    auto other = std::make_unique<CBandWindow>();
    ASSERT_TRUE(other->Create(m_host));
    other->Toolbar().SetBrowser(&browser);
    // Setting the browser takes one hold on it.
    EXPECT_EQ(browser.Held(), 1);
    // The handles are saved before the reset, because other's accessors are gone once it is
    // destroyed.
    const HWND windows[3] = {other->Window(), other->Toolbar().Window(),
                             other->Toolbar().Edit().Window()};
    EXPECT_NE(windows[1], m_toolbar) << "each band has its own windows";

    other.reset();
    // Destroying the CBandWindow destroys all three of its windows and ends its hold on the
    // browser.
    for (HWND window : windows) EXPECT_FALSE(IsWindow(window));
    EXPECT_EQ(browser.Held(), 0);
    EXPECT_TRUE(IsWindow(m_band.Window())) << "the other band is untouched";
    EXPECT_TRUE(IsWindow(m_toolbar));
}

}  // namespace
