/*
 * Drives an edit control that is a child of a recording parent, sending it characters, keys and
 * EM_ messages, then checks its text, its selection and the WM_COMMAND notifications the parent
 * received. The fixture's members are built in declaration order (recorder scope, window class,
 * parent, edit) because each needs the one before it. Helpers read the text and selection back,
 * type characters directly with WM_CHAR, and Reset sets text and selection and then clears
 * g_recorded so a case counts only its own notifications. Tests that react inside the parent's
 * procedure set g_reaction and clear it before returning.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "window_test_support.h"

namespace {

// For a child window the HMENU argument is its ID; the parent sees it in LOWORD(wParam) of each
// notification.
constexpr int kEditId = 31;

// An edit box inside a parent that records the edit's notifications.
class EditControl : public ::testing::Test {
  protected:
    CRecorderScope m_recorder;
    CScopedClass m_class;
    // Members are destroyed in reverse order, so the edit goes before its parent and both before
    // the class.
    CScopedWindow m_parent{MakeWindow(m_class.name(), nullptr, 300, 22)};
    CScopedWindow m_edit{CreateWindowEx(
        WS_EX_CLIENTEDGE, WC_EDIT, "", WS_CHILD | ES_AUTOHSCROLL, 0, 0, 200, 22, m_parent,
        reinterpret_cast<HMENU>(static_cast<intptr_t>(kEditId)), nullptr, nullptr)};

    std::string Text() {
        char text[256];
        GetWindowText(m_edit, text, sizeof text);
        return text;
    }

    std::pair<DWORD, DWORD> Selection() {
        // The 99 sentinels show that EM_GETSEL writes through both pointers; its packed result
        // must match them in the low and high words.
        DWORD low = 99, high = 99;
        const LRESULT packed = SendMessage(m_edit, EM_GETSEL, reinterpret_cast<WPARAM>(&low),
                                           reinterpret_cast<LPARAM>(&high));
        EXPECT_EQ(packed, MAKELRESULT(static_cast<WORD>(low), static_cast<WORD>(high)));
        return {low, high};
    }

    void Type(const char* characters) {
        for (const char* c = characters; *c; ++c) {
            // Characters go straight to the edit, bypassing the queue; the unsigned char cast
            // keeps bytes above 0x7F from becoming negative wParams.
            SendMessage(m_edit, WM_CHAR, static_cast<unsigned char>(*c), 0);
        }
    }

    // Notification codes the parent received from the edit, in order.
    std::vector<WORD> Notifications() {
        std::vector<WORD> codes;
        // Every notification must come from this edit to its parent with kEditId; only the code in
        // HIWORD is kept.
        for (const auto& m : Recorded({WM_COMMAND})) {
            EXPECT_EQ(m.window, m_parent.get());
            EXPECT_EQ(m.lParam, reinterpret_cast<LPARAM>(m_edit.get()));
            EXPECT_EQ(LOWORD(m.wParam), kEditId);
            codes.push_back(HIWORD(m.wParam));
        }
        return codes;
    }

    void Reset(const char* text, int anchor, int caret) {
        SetWindowText(m_edit, text);
        SendMessage(m_edit, EM_SETSEL, static_cast<WPARAM>(anchor), caret);
        // Clearing last drops the EN_CHANGE that SetWindowText itself sends.
        g_recorded.clear();
    }
};

TEST_F(EditControl, TypingReplacesTheSelectionAndCompletionCanFollow) {
    // The completion a search box does on EN_CHANGE, guarded against the
    // change its own WM_SETTEXT causes.
    bool completionAllowed = true;
    // Runs inside the parent's procedure; completionAllowed blocks re-entry, since the WM_SETTEXT
    // below sends another EN_CHANGE while this call is still running.
    g_reaction = [&](HWND, UINT m, WPARAM wp, LPARAM) -> std::optional<LRESULT> {
        if (m != WM_COMMAND || HIWORD(wp) != EN_CHANGE || !completionAllowed) return std::nullopt;
        completionAllowed = false;
        const LRESULT length = SendMessage(m_edit, EM_LINELENGTH, 0, 0);
        // EM_GETLINE reads its room from the buffer's first WORD and writes no terminator; the
        // zero-filled buffer with 20 spare bytes lets typed end at the copied text.
        std::vector<char> buffer(static_cast<size_t>(length) + 20, 0);
        const WORD room = static_cast<WORD>(length + 2);
        std::memcpy(buffer.data(), &room, sizeof room);
        SendMessage(m_edit, EM_GETLINE, 0, reinterpret_cast<LPARAM>(buffer.data()));
        const std::string typed(buffer.data());
        const std::string term = "cat food";
        // When the typed text is a prefix of the term, the term replaces it and the untyped
        // remainder is selected, so the next character typed replaces that remainder.
        if (length > 0 && term.compare(0, typed.size(), typed) == 0) {
            SendMessage(m_edit, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(term.c_str()));
            SendMessage(m_edit, EM_SETSEL, term.size(), length);
        }
        completionAllowed = true;
        return std::nullopt;
    };
    struct Step {
        const char* typed;
        const char* text;
        DWORD low, high;
    } steps[] = {{"ca", "cat food", 2, 8}, {"t", "cat food", 3, 8}, {"x", "catx", 4, 4}};
    for (const Step& step : steps) {
        Type(step.typed);
        EXPECT_EQ(Text(), step.text) << "after typing " << step.typed;
        EXPECT_EQ(Selection(), std::make_pair(step.low, step.high))
            << "after typing " << step.typed;
    }
    // The lambda refers to this test's locals, so it must not outlive the test.
    g_reaction = nullptr;
}

TEST_F(EditControl, ChangeIsNotifiedForSetTextAndForRealEdits) {
    struct Case {
        const char* what;
        std::function<void()> act;
        size_t changes;
    } cases[] = {
        {"set text", [&] { SetWindowText(m_edit, "abc"); }, 1},
        {"set the same text", [&] { SetWindowText(m_edit, "abc"); }, 1},
        {"type", [&] { Type("d"); }, 1},
        {"control character", [&] { SendMessage(m_edit, WM_CHAR, 8, 0); }, 0},
        {"delete character", [&] { SendMessage(m_edit, WM_CHAR, 0x7F, 0); }, 0},
        {"replace selection",
         [&] { SendMessage(m_edit, EM_REPLACESEL, 0, reinterpret_cast<LPARAM>("ef")); }, 1},
        {"replace with nothing", [&] { SendMessage(m_edit, EM_REPLACESEL, 0, 0); }, 0},
        {"caret key", [&] { SendMessage(m_edit, WM_KEYDOWN, VK_HOME, 0); }, 0},
        {"backspace at the start", [&] { SendMessage(m_edit, WM_KEYDOWN, VK_BACK, 0); }, 0},
    };
    for (const Case& c : cases) {
        g_recorded.clear();
        c.act();
        EXPECT_EQ(Notifications(), std::vector<WORD>(c.changes, EN_CHANGE)) << c.what;
    }
    EXPECT_EQ(Text(), "defabc") << "set text leaves the caret at 0";
}

TEST_F(EditControl, KeysEditAndMoveTheCaret) {
    struct Case {
        int anchor, caret;
        WPARAM key;
        const char* text;
        DWORD low, high;
    } cases[] = {
        {1, 3, VK_BACK, "ad", 1, 1},     {2, 2, VK_BACK, "acd", 1, 1},
        {0, 0, VK_BACK, "abcd", 0, 0},   {2, 2, VK_DELETE, "abd", 2, 2},
        {4, 4, VK_DELETE, "abcd", 4, 4}, {3, 1, VK_DELETE, "ad", 1, 1},
        {2, 2, VK_LEFT, "abcd", 1, 1},   {1, 3, VK_LEFT, "abcd", 1, 1},
        {0, 0, VK_LEFT, "abcd", 0, 0},   {2, 2, VK_RIGHT, "abcd", 3, 3},
        {1, 3, VK_RIGHT, "abcd", 3, 3},  {4, 4, VK_RIGHT, "abcd", 4, 4},
        {2, 3, VK_HOME, "abcd", 0, 0},   {1, 2, VK_END, "abcd", 4, 4},
        {1, 2, VK_UP, "abcd", 1, 2},
    };
    for (const Case& c : cases) {
        Reset("abcd", c.anchor, c.caret);
        EXPECT_EQ(SendMessage(m_edit, WM_KEYDOWN, c.key, 0), 0);
        const bool changed = std::string(c.text) != "abcd";
        EXPECT_EQ(Text(), c.text) << "key " << c.key << " at " << c.anchor << "," << c.caret;
        EXPECT_EQ(Selection(), std::make_pair(c.low, c.high))
            << "key " << c.key << " at " << c.anchor << "," << c.caret;
        // Exactly one EN_CHANGE when the text changed, none otherwise.
        EXPECT_EQ(Notifications().size(), changed ? 1u : 0u);
    }
}

TEST_F(EditControl, SetSelectionClampsAndOrdersPositions) {
    struct Case {
        intptr_t start, end;
        DWORD low, high;
        const char* afterTypingX;
    } cases[] = {
        {1, 3, 1, 3, "hXlo"},
        {4, 2, 2, 4, "heXo"},
        {0, -1, 0, 5, "X"},
        {2, 99, 2, 5, "heX"},
        {7, 9, 5, 5, "helloX"},
        {-1, 0, 0, 0, "Xhello"},
        {0xFFFFFFFF, 3, 0, 0, "Xhello"},  // a 32-bit −1 removes the selection too
    };
    for (const Case& c : cases) {
        Reset("hello", 0, 0);
        SendMessage(m_edit, EM_SETSEL, static_cast<WPARAM>(c.start), c.end);
        EXPECT_EQ(Selection(), std::make_pair(c.low, c.high)) << c.start << "," << c.end;
        Type("X");
        EXPECT_EQ(Text(), c.afterTypingX) << c.start << "," << c.end;
    }
    // Removing the selection keeps the caret where the selection ended.
    Reset("hello", 1, 3);
    SendMessage(m_edit, EM_SETSEL, static_cast<WPARAM>(-1), 0);
    EXPECT_EQ(Selection(), std::make_pair(DWORD{3}, DWORD{3}));
    // With null out-pointers EM_GETSEL still returns the packed positions.
    EXPECT_EQ(SendMessage(m_edit, EM_GETSEL, 0, 0), MAKELRESULT(3, 3)) << "null out-pointers";
}

TEST_F(EditControl, GetLineCopiesAsManyAsTheFirstWordAllowsWithoutZero) {
    Reset("hello", 0, 0);
    struct Case {
        WORD room;
        const char* copied;
    } cases[] = {{10, "hello"}, {5, "hello"}, {3, "hel"}, {0, ""}};
    for (const Case& c : cases) {
        char buffer[16];
        std::memset(buffer, 'Z', sizeof buffer);
        std::memcpy(buffer, &c.room, sizeof c.room);
        const size_t count = std::strlen(c.copied);
        EXPECT_EQ(SendMessage(m_edit, EM_GETLINE, 0, reinterpret_cast<LPARAM>(buffer)),
                  static_cast<LRESULT>(count));
        EXPECT_EQ(std::string(buffer, count), c.copied);
        // Only from index 2 onward is the byte after the copy outside the room word, so only then
        // can it be checked for 'Z'.
        if (count >= 2) {
            EXPECT_EQ(buffer[count], 'Z') << "no terminating zero";
        }
    }
    EXPECT_EQ(SendMessage(m_edit, EM_GETLINE, 0, 0), 0);
    EXPECT_EQ(SendMessage(m_edit, EM_LINELENGTH, 0, 0), 5);
    SendMessage(m_edit, EM_SETSEL, 1, 4);
    // With wParam -1 the count is of characters on the selected line outside the selection: 5 - 3
    // = 2.
    EXPECT_EQ(SendMessage(m_edit, EM_LINELENGTH, static_cast<WPARAM>(-1), 0), 2)
        << "unselected characters";
    EXPECT_EQ(SendMessage(m_edit, WM_GETTEXTLENGTH, 0, 0), 5);
}

TEST_F(EditControl, FocusIsNotifiedBothWays) {
    CScopedWindow other(MakeWindow(m_class.name()));
    // Focus starts elsewhere and recording is cleared, so only the edit's gain and then loss are
    // counted.
    SetFocus(other);
    g_recorded.clear();
    SetFocus(m_edit);
    SetFocus(other);
    EXPECT_EQ(Notifications(), (std::vector<WORD>{EN_SETFOCUS, EN_KILLFOCUS}));
}

TEST_F(EditControl, KeysThroughTheQueueTypeLowerCase) {
    SetWindowText(m_edit, "");
    for (WPARAM key : {WPARAM{'H'}, WPARAM{'I'}, VK_SPACE, WPARAM{'2'}}) {
        PostMessage(m_edit, WM_KEYDOWN, key, 0);
    }
    PumpWaitingMessages();
    // The virtual keys for letters arrive as lower-case characters.
    EXPECT_EQ(Text(), "hi 2");
    PostMessage(m_edit, WM_KEYDOWN, VK_BACK, 0);
    PumpWaitingMessages();
    EXPECT_EQ(Text(), "hi ") << "Backspace deletes once, its character is ignored";
}

TEST_F(EditControl, KeepsTheTextFromCreationAndTheFont) {
    // The creation text comes from the window-name argument; this edit has zero size and no ID.
    CScopedWindow edit(CreateWindowEx(0, WC_EDIT, "start", WS_CHILD, 0, 0, 0, 0, m_parent, nullptr,
                                      nullptr, nullptr));
    char text[8];
    GetWindowText(edit, text, sizeof text);
    EXPECT_STREQ(text, "start");
    HGDIOBJ font = GetStockObject(DEFAULT_GUI_FONT);
    // An lParam of 1 asks for a redraw; WM_GETFONT must return the same handle.
    SendMessage(edit, WM_SETFONT, reinterpret_cast<WPARAM>(font), 1);
    EXPECT_EQ(SendMessage(edit, WM_GETFONT, 0, 0), reinterpret_cast<LRESULT>(font));
}

}  // namespace
