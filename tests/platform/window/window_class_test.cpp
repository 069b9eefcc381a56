/*
 * Tests window class registration. It covers which WNDCLASS records RegisterClass refuses, that
 * GetClassInfo returns the registered fields, and that UnregisterClass fails while a window of the
 * class exists. It also checks that atoms of removed classes are reused, that MakeUniqueClassName
 * gives fresh names, and that InitCommonControls restores a removed built-in class. A two-level
 * superclass of EDIT shows unhandled messages passing down to the edit control.
 */
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "window_test_support.h"

namespace {

// Passes every message to DefWindowProc, giving the tests a valid procedure with no behaviour of
// its own.
LRESULT PlainProc(HWND w, UINT m, WPARAM wp, LPARAM lp) { return DefWindowProc(w, m, wp, lp); }

TEST(WindowClass, RefusesIncompleteOrDuplicateRecords) {
    CScopedClass existing;
    ASSERT_NE(existing.atom(), 0);
    // An upper-cased copy of the registered name checks that class names compare without regard to
    // case.
    std::string upper = existing.name();
    for (char& c : upper) c = static_cast<char>(toupper(c));

    // Each case names the one field that makes the record invalid; extra bytes are refused both at
    // -1 and at 4096.
    struct Case {
        const char* what;
        WNDPROC procedure;
        const char* name;
        int windowExtra;
    } cases[] = {
        {"no procedure", nullptr, "window-test-a", 0},
        {"no name", PlainProc, nullptr, 0},
        {"empty name", PlainProc, "", 0},
        {"negative extra bytes", PlainProc, "window-test-b", -1},
        {"too many extra bytes", PlainProc, "window-test-c", 4096},
        {"same name", PlainProc, existing.name(), 0},
        {"same name in other case", PlainProc, upper.c_str(), 0},
    };
    for (const Case& c : cases) {
        WNDCLASS info{};
        info.lpfnWndProc = c.procedure;
        info.lpszClassName = c.name;
        info.cbWndExtra = c.windowExtra;
        EXPECT_EQ(RegisterClass(&info), 0) << c.what;
    }
    // A null record is refused too.
    EXPECT_EQ(RegisterClass(nullptr), 0);
}

TEST(WindowClass, GetClassInfoGivesBackWhatWasRegistered) {
    const std::string name = MakeUniqueClassName("info");
    // COLOR_WINDOW + 1 is the system-colour brush form, and it must come back unchanged.
    HBRUSH background = reinterpret_cast<HBRUSH>(static_cast<intptr_t>(COLOR_WINDOW + 1));
    WNDCLASS info{
        CS_HREDRAW | CS_VREDRAW | CS_DBLCLKS, PlainProc,  0,       16,          nullptr, nullptr,
        LoadCursor(nullptr, IDC_ARROW),       background, nullptr, name.c_str()};
    ASSERT_NE(RegisterClass(&info), 0);
    WNDCLASS back{};
    ASSERT_TRUE(GetClassInfo(nullptr, name.c_str(), &back));
    // 0xB is CS_VREDRAW | CS_HREDRAW | CS_DBLCLKS, that is 1 + 2 + 8.
    EXPECT_EQ(back.style, 0xBu);
    EXPECT_EQ(back.lpfnWndProc, &PlainProc);
    EXPECT_EQ(back.cbWndExtra, 16);
    EXPECT_EQ(back.hCursor, LoadCursor(nullptr, IDC_ARROW));
    EXPECT_NE(back.hCursor, nullptr);
    EXPECT_EQ(back.hbrBackground, background);
    EXPECT_TRUE(UnregisterClass(name.c_str(), nullptr));
    // After removal the class is unknown, and a second removal fails.
    EXPECT_FALSE(GetClassInfo(nullptr, name.c_str(), &back));
    EXPECT_FALSE(UnregisterClass(name.c_str(), nullptr));
}

TEST(WindowClass, UnregisterWaitsForTheLastWindow) {
    CScopedClass windowClass(PlainProc);
    HWND window = MakeWindow(windowClass.name());
    ASSERT_TRUE(IsWindow(window));
    // Removal is refused while the window exists and allowed once it is destroyed. Creating a
    // window of the removed name then fails.
    EXPECT_FALSE(UnregisterClass(windowClass.name(), nullptr));
    DestroyWindow(window);
    EXPECT_TRUE(UnregisterClass(windowClass.name(), nullptr));
    EXPECT_EQ(MakeWindow(windowClass.name()), nullptr) << "no windows of a removed class";
}

// Registering and removing classes for a long time must not use up the atoms.
TEST(WindowClass, AtomsOfRemovedClassesAreGivenOutAgain) {
    // Each CScopedClass lives for one iteration only, so 100 registrations past 0x4000 pass only
    // if atoms freed by earlier classes are handed out again.
    for (int i = 0; i < 0x4000 + 100; ++i) {
        CScopedClass windowClass;
        ASSERT_NE(windowClass.atom(), 0) << "registration " << i;
    }
}

TEST(WindowClass, UniqueNamesAreNeverRepeatedNorTaken) {
    std::set<std::string> seen;
    for (int i = 0; i < 50; ++i) {
        const std::string name = MakeUniqueClassName("band");
        // Each name starts with the prefix and a colon, is new within this loop, and is not
        // already a registered class.
        EXPECT_EQ(name.rfind("band:", 0), 0u);
        EXPECT_TRUE(seen.insert(name).second);
        WNDCLASS info{};
        EXPECT_FALSE(GetClassInfo(nullptr, name.c_str(), &info));
    }
}

TEST(WindowClass, BuiltInControlsExistAndComeBackAfterRemoval) {
    WNDCLASS info{};
    EXPECT_TRUE(GetClassInfo(nullptr, "toolbarwindow32", &info));
    EXPECT_TRUE(GetClassInfo(nullptr, "Edit", &info));
    // Unregistering EDIT succeeds and removes it, and InitCommonControls registers it again.
    ASSERT_TRUE(UnregisterClass(WC_EDIT, nullptr));
    EXPECT_FALSE(GetClassInfo(nullptr, WC_EDIT, &info));
    InitCommonControls();
    EXPECT_TRUE(GetClassInfo(nullptr, WC_EDIT, &info));
}

// A superclass of a superclass of EDIT: each level handles one message of its
// own and passes everything else to the level below.
WNDPROC g_editProc = nullptr;
WNDPROC g_middleProc = nullptr;
// Records, in order, which superclass level handled which message; the test clears it before use.
std::vector<std::string> g_chain;

// Answers WM_USER + 1 with 11 itself and logs WM_SETTEXT as it passes through. Everything else
// goes to the saved EDIT procedure.
LRESULT MiddleProc(HWND w, UINT m, WPARAM wp, LPARAM lp) {
    if (m == WM_USER + 1) {
        g_chain.push_back("middle");
        return 11;
    }
    if (m == WM_SETTEXT) g_chain.push_back("middle saw text");
    return CallWindowProc(g_editProc, w, m, wp, lp);
}

// Answers WM_USER + 2 with 22 and passes everything else to the middle level's procedure.
LRESULT TopProc(HWND w, UINT m, WPARAM wp, LPARAM lp) {
    if (m == WM_USER + 2) {
        g_chain.push_back("top");
        return 22;
    }
    return CallWindowProc(g_middleProc, w, m, wp, lp);
}

// Copies the base class record, stores the base procedure in *baseProcedure, and registers the
// copy under a fresh name with the given procedure. It returns an empty string if the base is
// unknown or registration fails. names is static, so each registered name string stays alive after
// the call returns.
std::string RegisterSuperclass(const char* base, WNDPROC procedure, WNDPROC* baseProcedure) {
    WNDCLASS info{};
    if (!GetClassInfo(nullptr, base, &info)) return "";
    *baseProcedure = info.lpfnWndProc;
    static std::vector<std::string> names;
    names.push_back(MakeUniqueClassName("super"));
    info.lpszClassName = names.back().c_str();
    info.lpfnWndProc = procedure;
    return RegisterClass(&info) ? names.back() : "";
}

TEST(WindowClass, SuperclassChainReachesTheBaseControl) {
    g_chain.clear();
    const std::string middle = RegisterSuperclass(WC_EDIT, MiddleProc, &g_editProc);
    ASSERT_FALSE(middle.empty());
    const std::string top = RegisterSuperclass(middle.c_str(), TopProc, &g_middleProc);
    ASSERT_FALSE(top.empty());
    // GetClassInfo on the middle class returns MiddleProc, so the top level calls the middle level
    // rather than EDIT directly.
    EXPECT_EQ(g_middleProc, &MiddleProc);

    CScopedWindow edit(CreateWindowEx(0, top.c_str(), "start", 0, 0, 0, 50, 20, nullptr, nullptr,
                                      nullptr, nullptr));
    ASSERT_TRUE(IsWindow(edit));
    EXPECT_EQ(SendMessage(edit, WM_USER + 2, 0, 0), 22);
    EXPECT_EQ(SendMessage(edit, WM_USER + 1, 0, 0), 11);
    // The edit control underneath keeps the text and its selection logic.
    SetWindowText(edit, "hello");
    SendMessage(edit, EM_SETSEL, 1, 3);
    SendMessage(edit, WM_CHAR, 'X', 0);
    char text[16];
    GetWindowText(edit, text, sizeof text);
    EXPECT_STREQ(text, "hXlo");
    // Only SetWindowText shows up as WM_SETTEXT in the chain; the title given at creation does
    // not.
    EXPECT_EQ(g_chain, (std::vector<std::string>{"top", "middle", "middle saw text"}));
}

}  // namespace
