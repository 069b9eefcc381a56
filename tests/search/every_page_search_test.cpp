// "Every page with these words" against the toolbar's presses it stands for:
// over one store with pages in several buckets and dictionaries, the first
// entry's pages on both sides of its number 0, an address stored twice,
// blank addresses and a damaged words record, the walk gives exactly the
// pages, in the order, that presses of "Next Page with these words" from a
// new search find until a page comes again.
#include "search/every_page_search.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "search/search_state.h"
#include "search/search_term_cache.h"
#include "services/statistics.h"
#include "support/page_store_fixture.h"

namespace {

using Addresses = std::vector<std::string>;

class EveryPageSearchTest : public ::testing::Test {
  protected:
    EveryPageSearchTest() {
        // Bucket 0, ordinal 0: numbers 0, 2 and 7 (a new search takes number
        // 0 of this entry last).
        PutDictionary(0, 0,
                      {{"http://b0/zero", {"river", "boat"}, 0},
                       {"http://b0/two", {"river"}, 2},
                       {"http://b0/seven", {"boat", "river", "mill"}, 7}});
        PutDictionary(0, 1, {{"http://b0d1/a", {"mill", "river"}}});
        // The same address in two dictionaries, as a damaged history may hold.
        PutDictionary(4, 0, {{"http://twice/", {"river", "mill"}}, {"http://b4/x", {"boat"}}});
        PutDictionary(9, 2, {{"http://twice/", {"river", "mill"}}, {"http://b9/y", {"river"}}});
        // A page whose name is missing: its address comes out blank.
        PutDictionary(12, 0, {{"http://b12/gone", {"river"}}, {"http://b12/kept", {"river"}}});
        WriteProfileString(PageNameFile(12, 0), "main", "0", "");
        // A damaged words record that the walk passes over.
        PutDictionary(15, 0, {{"http://b15/lost", {"river"}}});
        PutRawEntry(15, "0", std::string("\x01\x03\x00\x00\x00", 5));
        PutDictionary(15, 1, {{"http://b15/late", {"boat", "river"}}});
    }

    // What a toolbar in a window showing no page finds, press after press.
    static Addresses Presses(const std::string& text) {
        CSearchState state;
        state.searchText = text;
        Addresses found;
        std::set<std::string> seen;
        for (;;) {
            state.foundAddress.clear();
            state.FindNextPage();
            if (state.foundAddress.empty() || !seen.insert(state.foundAddress).second) break;
            found.push_back(state.foundAddress);
            state.currentAddress = state.foundAddress;  // the browser goes there
        }
        return found;
    }

    static Addresses Walk(const std::string& text, int32_t* count = nullptr) {
        Addresses found;
        const int32_t n = FindEveryPage(text, [&](const std::string& a) { found.push_back(a); });
        if (count) *count = n;
        return found;
    }

    RuntimeSandbox sandbox;
};

TEST_F(EveryPageSearchTest, GivesThePagesThatPressesFindInTheirOrder) {
    EXPECT_EQ(Walk("river"),
              (Addresses{"http://b0/two", "http://b0/seven", "http://b0d1/a", "http://twice/",
                         "http://b9/y", "http://b12/kept", "http://b15/late", "http://b0/zero"}));
    for (const char* text :
         {"river", "boat", "mill river", "RIVER boat", "mill", "absent", "2004", "river absent"}) {
        int32_t count = -1;
        const Addresses walked = Walk(text, &count);
        EXPECT_EQ(walked, Presses(text)) << text;
        EXPECT_EQ(count, static_cast<int32_t>(walked.size())) << text;
    }
}

TEST_F(EveryPageSearchTest, TheTextIsRememberedAndTheCountersCountThePresses) {
    const int32_t searches = g_searchCount;
    LogWatch log;
    EXPECT_EQ(Walk("boat").size(), 4u);
    EXPECT_EQ(g_searchCount, searches + 5) << "four pages and the press that comes round";
    EXPECT_EQ(log.Added(),
              "<br>Damaged dictionary record 0 in " + g_pageStore->BucketPath(15) + "<br>")
        << "each record once";
    CSearchTermCache reader;
    reader.Merge();
    EXPECT_TRUE(reader.FindTerm("boat"));
    EXPECT_TRUE(HasEntry(15, "0")) << "the damaged record is left as it is";
}

TEST_F(EveryPageSearchTest, WithoutAContextNothingIsFound) {
    ReleaseRuntimeContext();
    EXPECT_EQ(Walk("river"), Addresses{});
}

}  // namespace
