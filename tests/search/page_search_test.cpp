// The page search over a real page store in a temporary folder: how the
// search text is cut into words, which pages match, the circular order from
// the page found last, and what happens to damaged records.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "search/search_state.h"
#include "services/error_log.h"
#include "services/statistics.h"
#include "support/page_store_fixture.h"
#include "support/stepping_clock.h"

namespace {

using Words = std::vector<std::string>;

TEST(SplitSearchText, RunsOfWordCharactersAsTyped) {
    struct Case {
        std::string text;
        Words words;
    };
    const Case cases[] = {
        {"Hello, world 2004!", {"Hello,", "world"}},
        {"2004", {}},
        {"", {}},
        {"  \t ", {}},
        {"a_b.c'd", {"a_b.c'd"}},
        {"...", {"..."}},
        {"x  y\tz", {"x", "y", "z"}},
        {"APPLE apple APPLE", {"APPLE", "apple", "APPLE"}},
        {"abc123def", {"abc", "def"}},
        {"caf\xE9", {"caf"}},                   // 0xE9 is not a word character
        {"\x80\xA2-\xA3x", {"\x80\xA2", "x"}},  // 0x80..0xA2 are, 0xA3 is not
        {"end.", {"end."}},
    };
    for (const Case& c : cases) EXPECT_EQ(SplitSearchText(c.text), c.words) << c.text;
}

class PageSearchTest : public ::testing::Test {
  protected:
    // Runs one search with text from the current position, as the commands do.
    std::string Find(const std::string& text) {
        if (text != state.searchText) {
            state.searchText = text;
            state.position = CSearchState::StartPosition();
        }
        state.foundAddress.clear();
        state.FindNextPage();
        if (!state.foundAddress.empty())
            state.currentAddress = state.foundAddress;  // the browser goes there
        return state.foundAddress;
    }
    // Every page that a series of searches for text finds, until one finds
    // nothing or repeats the first.
    std::vector<std::string> Circle(const std::string& text) {
        std::vector<std::string> found;
        for (int i = 0; i < 20; ++i) {
            const std::string address = Find(text);
            if (address.empty() || (!found.empty() && address == found.front())) break;
            found.push_back(address);
        }
        return found;
    }

    RuntimeSandbox sandbox;
    CSearchState state;
};

TEST_F(PageSearchTest, TextWithoutWordCharactersStepsThroughEveryKnownPage) {
    PutDictionary(2, 0, {{"http://b2/one", {"alpha"}}, {"http://b2/two", {"beta"}}});
    PutDictionary(9, 0, {{"http://b9/one", {"gamma"}}});
    state.currentAddress = "http://b2/one";
    EXPECT_EQ(Circle("2004"),
              (std::vector<std::string>{"http://b2/two", "http://b9/one", "http://b2/one"}));
}

TEST_F(PageSearchTest, WordsMatchWholeIgnoringCaseAndKeepTheirPunctuation) {
    PutDictionary(1, 0,
                  {{"http://comma/", {"hello,", "world"}},
                   {"http://plain/", {"hello", "world"}},
                   {"http://fruit/", {"apple", "pie"}},
                   {"http://longer/", {"applesauce"}}});
    struct Case {
        const char* text;
        std::vector<std::string> pages;
    };
    const Case cases[] = {
        {"Hello, world", {"http://comma/"}},
        {"hello world", {"http://plain/"}},
        {"WORLD", {"http://comma/", "http://plain/"}},
        {"APPLE", {"http://fruit/"}},
        {"apple apple", {"http://fruit/"}},
        {"appl", {}},
        {"apple world", {}},
        {"pie 314 apple!", {"http://fruit/"}},
        {"pie 3.14", {}},  // "." is a word character: a search word no page holds
    };
    for (const Case& c : cases) {
        state = CSearchState();
        EXPECT_EQ(Circle(c.text), c.pages) << c.text;
    }
}

TEST_F(PageSearchTest, TheCurrentPageIsSkippedAndThePositionKept) {
    PutDictionary(4, 0, {{"http://other/", {"cats"}}, {"http://here/", {"dogs"}}});
    state.currentAddress = "http://here/";
    LogWatch log;
    EXPECT_EQ(Find("dogs"), "");
    EXPECT_EQ(state.position.bucketNumber, 0u);
    EXPECT_EQ(state.position.ordinal, 0);
    EXPECT_EQ(state.position.maskNumber, 0);
    EXPECT_EQ(log.Added(), "") << "skipping the current page says nothing";

    state.currentAddress = "http://elsewhere/";
    EXPECT_EQ(Find("dogs"), "http://here/");
    EXPECT_EQ(Find("dogs"), "") << "after going there, nothing else holds the word";
    EXPECT_EQ(state.position.bucketNumber, 4u);
    EXPECT_EQ(state.position.maskNumber, 1);
}

TEST_F(PageSearchTest, TwoPagesOfOneDictionaryAreFoundInTurnThroughPhases1And0) {
    PutDictionary(6, 0,
                  {{"http://a/", {"river", "boat"}, 3},
                   {"http://b/", {"river", "boat"}, 9},
                   {"http://c/", {"river"}, 5}});
    // The position points at A and the browser shows A.
    state.searchText = "boat river";
    state.position = StorePosition{6, 0, 3, 2};
    state.currentAddress = "http://a/";
    state.FindNextPage();
    EXPECT_EQ(state.foundAddress, "http://b/") << "phase 1 offers 4..255";
    EXPECT_EQ(state.position.maskNumber, 9);
    EXPECT_EQ(state.position.phase, 1);

    state.currentAddress = state.foundAddress;
    state.foundAddress.clear();
    state.FindNextPage();
    EXPECT_EQ(state.foundAddress, "http://a/") << "phase 0 on the same entry offers 0..9";
    EXPECT_EQ(state.position.maskNumber, 3);
    EXPECT_EQ(state.position.phase, 0);
    EXPECT_EQ(state.position.bucketNumber, 6u);
    EXPECT_EQ(state.position.ordinal, 0);
}

TEST_F(PageSearchTest, PagesAreFoundInStoreOrderAroundTheWholeStore) {
    // Bucket 0: "0" (ordinal 0) and "u0"; then "1" (ordinal 2) and "u1".
    PutDictionary(0, 0, {{"http://b0d0/p0", {"x"}}, {"http://b0d0/p1", {"x"}}});
    PutDictionary(0, 1, {{"http://b0d1/p0", {"x"}}});
    PutDictionary(5, 0, {{"http://b5/p0", {"y"}}, {"http://b5/p1", {"x"}}});
    PutDictionary(16, 3, {{"http://b16/p0", {"x"}}});
    // A new text starts at bucket 0, ordinal 0, mask 0: that entry's numbers
    // above 0 first, its number 0 last of all.
    EXPECT_EQ(Circle("x"),
              (std::vector<std::string>{"http://b0d0/p1", "http://b0d1/p0", "http://b5/p1",
                                        "http://b16/p0", "http://b0d0/p0"}));
}

TEST_F(PageSearchTest, BlankAddressesAreLoggedAndTheNextCandidateTried) {
    // Number 0's name is missing from the page-name file; number 1 is carried
    // by a word but owned by no page; number 2 is fine.
    PutDictionary(3, 0, {{"http://zero/", {"kiwi"}}, {"http://two/", {"kiwi"}, 2}});
    ASSERT_TRUE(WriteProfileString(PageNameFile(3, 0), "main", "0", ""));
    {
        // Give bit 1 to the word as well: rewrite the words record with it.
        CDictionary words;
        words.AddWord(PageMask::Single(0) | PageMask::Single(1) | PageMask::Single(2), "kiwi", 4);
        std::string bytes;
        words.WriteWords(&bytes, PageMask::Full());
        PutRawEntry(3, "0", bytes);
    }
    LogWatch log;
    EXPECT_EQ(Find("kiwi"), "http://two/");
    EXPECT_EQ(log.Added(), "<br>blank url found:<br><br>blank url found:<br>");
}

TEST_F(PageSearchTest, AMissingPagesRecordMakesEveryCandidateBlank) {
    PutDictionary(3, 0, {{"http://a/", {"kiwi"}}, {"http://b/", {"kiwi"}}});
    PutRawEntry(3, "u0", "\x01");  // cut short: no page table
    PutDictionary(8, 0, {{"http://c/", {"kiwi"}}});
    LogWatch log;
    EXPECT_EQ(Find("kiwi"), "http://c/");
    EXPECT_EQ(log.Added(), "<br>blank url found:<br><br>blank url found:<br>");
    EXPECT_TRUE(HasEntry(3, "u0")) << "the search never deletes pages records";
    EXPECT_TRUE(HasEntry(3, "0"));
}

// A search never changes the store: a words record it cannot read is
// logged, skipped and left as it is, for a write to that dictionary or a
// repair to drop.
TEST_F(PageSearchTest, UnreadableWordsRecordsAreSkippedAndKeptWhetherOrNotAPageIsFound) {
    struct Case {
        const char* what;
        std::string damaged;
    };
    const Case cases[] = {
        {"cut short", std::string("\x01\x03\x00\x00\x00", 5)},
        {"wrong version", std::string("\x09\x01\x00\x00\x00\x00", 6)},
        {"no data", ""},
    };
    for (const Case& c : cases) {
        for (bool laterMatch : {true, false}) {
            RuntimeSandbox fresh;  // a store of its own for each case
            // Bucket 7: the damaged dictionary 0 first, a good one after it.
            PutDictionary(7, 0, {{"http://gone/", {"lamp"}}});
            PutRawEntry(7, "0", c.damaged);
            PutDictionary(7, 1, {{"http://later/", {laterMatch ? "lamp" : "desk"}}});
            CSearchState search;
            search.searchText = "lamp";
            LogWatch log;
            search.FindNextPage();
            EXPECT_EQ(search.foundAddress, laterMatch ? "http://later/" : "") << c.what;
            EXPECT_TRUE(HasEntry(7, "0")) << c.what << " " << laterMatch;
            EXPECT_TRUE(HasEntry(7, "u0")) << c.what;
            EXPECT_TRUE(HasEntry(7, "1")) << c.what;
            EXPECT_EQ(log.Added(),
                      "<br>Damaged dictionary record 0 in " + g_pageStore->BucketPath(7) + "<br>")
                << c.what;
        }
    }
}

TEST_F(PageSearchTest, CountersCountSearchesAndDictionariesRead) {
    const int32_t searches = g_searchCount;
    const int32_t checked = g_pagesChecked;
    // Each search adds its time to what the counter held: one step of this
    // clock per search, whatever the store holds.
    CSteppingClock clock;
    g_searchTimeMs = 1000;
    Find("anything");
    EXPECT_EQ(g_searchCount, searches + 1);
    EXPECT_EQ(g_pagesChecked, checked) << "a store without words records";

    PutDictionary(2, 0, {{"http://a/", {"w"}}});
    PutDictionary(3, 0, {{"http://b/", {"w"}}, {"http://c/", {"w"}}});
    PutRawEntry(4, "0", "broken");
    Find("w");
    EXPECT_EQ(g_searchCount, searches + 2);
    EXPECT_EQ(g_pagesChecked, checked + 256) << "the first dictionary read holds a match";
    Find("nothing");
    EXPECT_EQ(g_searchCount, searches + 3);
    EXPECT_EQ(g_pagesChecked, checked + 256 + 2 * 256) << "256 per words record read, not per page";
    EXPECT_DOUBLE_EQ(g_searchTimeMs, 1000 + 3 * CSteppingClock::kStepMs);
}

// The counters are signed 32-bit figures shown on the status page: after a
// very long session they stay at their largest value instead of wrapping
// into negative figures.
TEST_F(PageSearchTest, CountersStopAtTheirLargestValue) {
    const int32_t searches = g_searchCount, checked = g_pagesChecked;
    PutDictionary(2, 0, {{"http://a/", {"w"}}});
    g_searchCount = INT32_MAX;
    g_pagesChecked = INT32_MAX - 100;
    Find("w");
    EXPECT_EQ(g_searchCount, INT32_MAX);
    EXPECT_EQ(g_pagesChecked, INT32_MAX);
    g_searchCount = searches;
    g_pagesChecked = checked;
}

TEST_F(PageSearchTest, NothingFoundLeavesTheFoundAddressEmptyAndThePositionAsItWas) {
    PutDictionary(2, 0, {{"http://a/", {"w"}}, {"http://b/", {"w"}}});
    EXPECT_EQ(Find("w"), "http://a/");
    EXPECT_EQ(Find("w"), "http://b/");
    const StorePosition before = state.position;
    EXPECT_EQ(Find("w"), "http://a/");
    state.searchText = "w v";
    state.foundAddress.clear();
    state.position = before;
    state.FindNextPage();
    EXPECT_EQ(state.foundAddress, "");
    EXPECT_EQ(state.position.bucketNumber, before.bucketNumber);
    EXPECT_EQ(state.position.ordinal, before.ordinal);
    EXPECT_EQ(state.position.maskNumber, before.maskNumber);
    EXPECT_EQ(state.position.phase, before.phase);
}

TEST_F(PageSearchTest, APositionOutsideTheStoreIsTolerated) {
    PutDictionary(2, 0, {{"http://a/", {"w"}}});
    state.searchText = "w";
    for (StorePosition start : {StorePosition{99, 0, 0, 2}, StorePosition{2, 57, 255, 1},
                                StorePosition{2, -4, 0, 0}, StorePosition{0, 0, 300, 2}}) {
        state.position = start;
        state.foundAddress.clear();
        state.FindNextPage();
        EXPECT_EQ(state.foundAddress, "http://a/") << start.bucketNumber << "/" << start.ordinal;
    }
}

TEST_F(PageSearchTest, WithoutAContextNothingIsFound) {
    ReleaseRuntimeContext();
    state.searchText = "w";
    state.FindNextPage();
    EXPECT_EQ(state.foundAddress, "");
}

}  // namespace
