// The toolbar's search commands with a fake browser and a fake edit box,
// over a real page store and term store in temporary folders.
#include "search/search_commands.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "browser/browser_navigation.h"
#include "platform/bstr_text.h"
#include "platform/le_coding.h"
#include "search/search_term_cache.h"
#include "support/fake_browser.h"
#include "support/page_store_fixture.h"

namespace {

// The edit box.
class FakeEdit : public ISearchTextSource {
  public:
    int TextLength() override { return static_cast<int>(text.size()); }
    bool ReadText(std::string& out) override {
        if (!readable) return false;
        out = text;
        return true;
    }
    std::string text;
    bool readable = true;
};

class SearchCommandsTest : public ::testing::Test {
  protected:
    SearchCommandsTest() { browser.m_location = "about:blank"; }

    // Gives a command with the edit box holding text; the address the
    // browser was sent to, or "" when it was not sent anywhere.
    std::string Command(const std::string& text, bool forget = false) {
        edit.text = text;
        const size_t before = browser.m_navigations.size();
        CBrowserNavigation navigation(&browser);
        GoToNextPage(state, &navigation, edit, forget);
        return browser.m_navigations.size() > before ? browser.m_navigations.back().url : "";
    }

    // The terms of the persisted term record, in order.
    static std::vector<std::string> RecordedTerms() {
        CSearchTermCache reader;
        reader.Merge();
        std::vector<std::string> terms;
        std::string text;
        for (int i = 0; reader.TermAt(i, text); ++i) terms.push_back(text);
        return terms;
    }

    RuntimeSandbox sandbox;
    std::vector<std::string> log;  // the calls on the browser
    CFakeBrowser browser{&log};
    FakeEdit edit;
    CSearchState state;
};

// Puts pages holding "london bridge" into buckets 3, 3 and 11, and one
// holding only "london" into bucket 5; each page in the bucket its address
// belongs to, so that forgetting finds it.
struct LondonPages {
    LondonPages() {
        first = AddressInBucket(3, "http://example.org/bridge-a");
        second = AddressInBucket(3, "http://example.org/bridge-b");
        third = AddressInBucket(11, "http://example.org/bridge-c");
        other = AddressInBucket(5, "http://example.org/city");
        PutDictionary(3, 0,
                      {{first, {"london", "bridge"}}, {second, {"bridge", "london", "tower"}}});
        PutDictionary(5, 0, {{other, {"london"}}});
        PutDictionary(11, 0, {{third, {"London", "Bridge"}}});
    }
    std::string first, second, third, other;
};

TEST_F(SearchCommandsTest, ThreeCommandsWalkThreeMatchingPagesInStoreOrder) {
    LondonPages pages;
    EXPECT_EQ(Command("london bridge"), pages.first);
    EXPECT_EQ(Command("london bridge"), pages.second);
    EXPECT_EQ(Command("london bridge"), pages.third);
    EXPECT_EQ(Command("london bridge"), pages.first) << "round the store again";
    for (const auto& n : browser.m_navigations) {
        EXPECT_EQ(n.flags, 0);
        EXPECT_TRUE(n.argumentsPresent);
        EXPECT_EQ(n.target, u"");
        EXPECT_EQ(n.postData, u"");
        EXPECT_EQ(n.headers, u"");
    }
    EXPECT_EQ(browser.m_stops, 4);
    EXPECT_EQ(RecordedTerms(), std::vector<std::string>{"london bridge"});
}

TEST_F(SearchCommandsTest, ChangedCaseRestartsAndBothSpellingsAreRemembered) {
    LondonPages pages;
    EXPECT_EQ(Command("london bridge"), pages.first);
    EXPECT_EQ(Command("london bridge"), pages.second);
    browser.m_location = "http://example.org/elsewhere";
    EXPECT_EQ(Command("London bridge"), pages.first) << "a new text starts from the beginning";
    EXPECT_EQ(state.searchText, "London bridge");
    EXPECT_EQ(Command("London bridge "), pages.second) << "so does a trailing blank";
    EXPECT_EQ(Command("London bridge "), pages.third);
    EXPECT_TRUE(g_termCache.FindTerm("london bridge"));
    EXPECT_TRUE(g_termCache.FindTerm("London bridge"));
    EXPECT_EQ(RecordedTerms(),
              (std::vector<std::string>{"london bridge", "London bridge", "London bridge "}));
}

TEST_F(SearchCommandsTest, ForgetAsTheFirstCommandForgetsNothing) {
    LondonPages pages;
    EXPECT_EQ(Command("london bridge", /*forget=*/true), pages.first);
    EXPECT_EQ(Command("london bridge"), pages.second);
    EXPECT_EQ(Command("london bridge"), pages.third);
    EXPECT_EQ(Command("london bridge"), pages.first) << "the first page is still stored";
}

TEST_F(SearchCommandsTest, ForgetAfterAFindRemovesThatPageAndFindsTheNext) {
    LondonPages pages;
    EXPECT_EQ(Command("london bridge"), pages.first);
    EXPECT_EQ(Command("london bridge", /*forget=*/true), pages.second);
    EXPECT_EQ(Command("london bridge"), pages.third);
    EXPECT_EQ(Command("london bridge"), pages.second) << "the forgotten page is not found again";
    // A new text from the beginning: the forgotten page is gone, the page
    // shown now is skipped.
    EXPECT_EQ(Command("london"), pages.other);
    EXPECT_EQ(Command("london"), pages.third);
    EXPECT_EQ(Command("london"), pages.second);
    EXPECT_EQ(Command("london"), pages.other);

    // Its bit is gone from the words of its dictionary.
    CDictionary dictionary;
    {
        const std::string words = EntryBytes(3, "0");
        const uint8_t* p = le::BytesOf(words);
        ASSERT_TRUE(dictionary.ReadWords(&p, p + words.size(), PageMask::Full()));
    }
    EXPECT_EQ(dictionary.FindWord(PageMask::Full(), "london", 6), PageMask::Single(1));
}

TEST_F(SearchCommandsTest, ForgetingTheSamePageTwiceChangesNothingMore) {
    LondonPages pages;
    EXPECT_EQ(Command("tower"), pages.second);
    EXPECT_EQ(Command("tower", /*forget=*/true), "") << "the only page with the word is gone";
    EXPECT_EQ(Command("tower", /*forget=*/true), "") << "found address empty: nothing to forget";
    EXPECT_EQ(Command("london bridge"), pages.first);
    EXPECT_EQ(Command("london bridge"), pages.third);
}

TEST_F(SearchCommandsTest, NothingFoundLeavesTheBrowserWhereItIs) {
    LondonPages pages;
    browser.m_location = "http://example.org/here";
    EXPECT_EQ(Command("zebra"), "");
    EXPECT_TRUE(browser.m_navigations.empty());
    EXPECT_EQ(browser.m_stops, 1) << "loading is stopped all the same";
    EXPECT_EQ(browser.m_location, "http://example.org/here");
    EXPECT_EQ(state.foundAddress, "");
}

TEST_F(SearchCommandsTest, TheCurrentAddressIsSkipped) {
    LondonPages pages;
    browser.m_location = pages.first;
    EXPECT_EQ(Command("london bridge"), pages.second);
    EXPECT_EQ(state.currentAddress, pages.first);
    browser.m_location = std::nullopt;  // no address: the empty text
    EXPECT_EQ(Command("tower"), pages.second);
    EXPECT_EQ(state.currentAddress, "");
}

TEST_F(SearchCommandsTest, EmptyOrUnreadableBoxOnlyStopsTheBrowser) {
    LondonPages pages;
    EXPECT_EQ(Command(""), "");
    edit.readable = false;
    EXPECT_EQ(Command("london bridge"), "");
    EXPECT_EQ(browser.m_stops, 2);
    EXPECT_EQ(state.searchText, "");
    EXPECT_EQ(g_termCache.Count(), 0);
    EXPECT_TRUE(RecordedTerms().empty());
    EXPECT_EQ(log,
              (std::vector<std::string>{"get_LocationURL", "Stop", "get_LocationURL", "Stop"}));
}

TEST_F(SearchCommandsTest, WithoutABrowserNothingHappens) {
    LondonPages pages;
    edit.text = "london bridge";
    GoToNextPage(state, nullptr, edit, false);
    GoToNextPage(state, nullptr, edit, true);
    OpenStatusPage(nullptr);
    EXPECT_EQ(state.searchText, "");
    EXPECT_EQ(g_termCache.Count(), 0);
    EXPECT_TRUE(log.empty());
}

// The box text stays as typed (the state, the remembered term and its
// record keep "Größe"); its words are folded before the lookup and find the
// page that holds "grosse".
TEST_F(SearchCommandsTest, TypedTextIsRememberedAsTypedAndSearchedFolded) {
    const std::string page = AddressInBucket(7, "http://example.org/size");
    PutDictionary(7, 0, {{page, {"grosse", "tabelle"}}});
    const std::string typed =
        "Gr\xF6\xDF"
        "e Tabelle";
    EXPECT_EQ(Command(typed), page);
    EXPECT_EQ(state.searchText, typed);
    EXPECT_TRUE(g_termCache.FindTerm(typed));
    EXPECT_EQ(RecordedTerms(), std::vector<std::string>{typed});
    browser.m_location = "http://example.org/elsewhere";
    EXPECT_EQ(Command("GROSSE"), page);
    EXPECT_EQ(Command("gr\xF6ss"), "");
}

TEST_F(SearchCommandsTest, StatusPageCommandOpensTheStatusPage) {
    CBrowserNavigation navigation(&browser);
    OpenStatusPage(&navigation);
    ASSERT_EQ(browser.m_navigations.size(), 1u);
    EXPECT_EQ(browser.m_navigations[0].url, "file://" + sandbox.ModuleFolder() + "/kiv.htm");
    EXPECT_EQ(browser.m_navigations[0].flags, 0);
    EXPECT_TRUE(browser.m_navigations[0].argumentsPresent);
    EXPECT_EQ(browser.m_stops, 0);
}

}  // namespace
