// The parts of the measuring program whose faults would skew its figures
// without a sign: the text FTS5 gets from a page, the drawn searches, the
// order statistics, and the FTS5 side's "next" and "all".
#include <gtest/gtest.h>

#include <set>
#include <sstream>

#include "bench/compare/corpus.h"
#include "bench/compare/figures.h"
#include "bench/compare/fts5_store.h"
#include "bench/compare/queries.h"
#include "support/temp_dir.h"

namespace compare {
namespace {

// Each tag becomes one space, so the body example yields two spaces around each word. A script or
// style element, content included, becomes one space. An unclosed script or a cut tag drops the
// rest of the text. Known references are decoded, &nbsp; to a space, and unknown ones are kept as
// they are.
TEST(PlainText, DropsTagsScriptsAndStylesAndDecodesTheSerializersReferences) {
    const struct {
        const char* html;
        const char* text;
    } cases[] = {
        {"<body><p>one</p><p>two</p></body>", "  one  two  "},
        {"a<br>b", "a b"},
        {"x<script>var hidden = 1;</script>y", "x y"},
        {"x<STYLE type=\"text/css\">p { color: red }</STYLE>y", "x y"},
        {"x<script>never closed", "x "},
        {"a &amp; b &lt;c&gt; &quot;d&quot;&nbsp;e", "a & b <c> \"d\" e"},
        {"&unknown; stays", "&unknown; stays"},
        {"cut <a href", "cut "},
    };
    for (const auto& c : cases) EXPECT_EQ(PlainText(c.html), c.text) << c.html;
}

// The counts are pages out of 100. The last four words each miss one rule for drawing and must
// never appear in a search.
WordPages SomeWords() {
    WordPages words;
    // 100 pages: common words on 5 to 50, rare ones on 2 to 10, others outside.
    for (const char* w : {"alpha", "bravo", "charlie", "delta"}) words[w] = 30;
    for (const char* w : {"zulu", "yankee", "xray"}) words[w] = 3;
    words["everywhere"] = 90;       // too common
    words["once"] = 1;              // on one page only
    words["with_underscore"] = 20;  // not plain letters
    words["ab"] = 20;               // too short
    return words;
}

// The same seed of 16 gives the same searches, and asking for 80 gives the 50 first, then more.
// Seed 17 must change at least one search.
TEST(DrawQueries, TheSameSeedDrawsTheSameSearchesAndALongerSetStartsWithTheShorter) {
    const std::vector<Query> a = DrawQueries(SomeWords(), 100, 50, 16);
    const std::vector<Query> b = DrawQueries(SomeWords(), 100, 50, 16);
    const std::vector<Query> longer = DrawQueries(SomeWords(), 100, 80, 16);
    ASSERT_EQ(a.size(), 50u);
    for (size_t i = 0; i < a.size(); ++i) {
        EXPECT_EQ(a[i].text, b[i].text);
        EXPECT_EQ(a[i].text, longer[i].text);
    }
    const std::vector<Query> other = DrawQueries(SomeWords(), 100, 50, 17);
    bool differs = false;
    for (size_t i = 0; i < a.size(); ++i) differs = differs || a[i].text != other[i].text;
    EXPECT_TRUE(differs);
}

// Every search has one to three words. A rare search holds exactly one rare word, an absent one
// exactly one word not in the list, and every other word is a common one. 200 searches split 100,
// 60 and 40.
TEST(DrawQueries, EachKindHoldsTheWordsItsNameSays) {
    const WordPages words = SomeWords();
    const std::set<std::string> common{"alpha", "bravo", "charlie", "delta"};
    const std::set<std::string> rare{"zulu", "yankee", "xray"};
    std::map<std::string, int> kinds;
    for (const Query& query : DrawQueries(words, 100, 200, 16)) {
        ++kinds[query.kind];
        std::istringstream in(query.text);
        std::vector<std::string> list;
        for (std::string w; in >> w;) list.push_back(w);
        ASSERT_GE(list.size(), 1u);
        ASSERT_LE(list.size(), 3u);
        int rareWords = 0, absentWords = 0;
        for (const std::string& w : list) {
            if (rare.count(w))
                ++rareWords;
            else if (!words.count(w))
                ++absentWords;
            else
                EXPECT_TRUE(common.count(w)) << query.text;
        }
        EXPECT_EQ(rareWords, query.kind == "rare" ? 1 : 0) << query.text;
        EXPECT_EQ(absentWords, query.kind == "absent" ? 1 : 0) << query.text;
    }
    EXPECT_EQ(kinds["common"], 100);
    EXPECT_EQ(kinds["rare"], 60);
    EXPECT_EQ(kinds["absent"], 40);
}

TEST(DrawQueries, NothingToDrawFromGivesNoSearches) {
    WordPages onlyCommon{{"alpha", 30}};
    // A single common word and no rare ones give no searches at all rather than a partial set.
    EXPECT_TRUE(DrawQueries(onlyCommon, 100, 10, 16).empty());
}

TEST(SaveAndLoadQueries, TheSetReadBackIsTheSetWritten) {
    TempDir dir;
    const std::vector<Query> queries = DrawQueries(SomeWords(), 100, 20, 16);
    ASSERT_TRUE(SaveQueries(queries, dir / "q.txt"));
    std::vector<Query> back;
    ASSERT_TRUE(LoadQueries(dir / "q.txt", &back));
    ASSERT_EQ(back.size(), queries.size());
    for (size_t i = 0; i < back.size(); ++i) {
        EXPECT_EQ(back[i].kind, queries[i].kind);
        EXPECT_EQ(back[i].text, queries[i].text);
    }
}

// Empty input gives NaN, and an even count averages the two middle values. The 95th percentile is
// the ceil(0.95 n)-th smallest: n=100 gives the 95th value, 95; n=1 gives 7; n=2 gives
// ceil(1.9)=2, the value 2.
TEST(OrderStatistics, MedianAndNearestRank95thPercentile) {
    EXPECT_TRUE(std::isnan(Median({})));
    EXPECT_TRUE(std::isnan(Percentile95({})));
    EXPECT_EQ(Median({3, 1, 2}), 2);
    EXPECT_EQ(Median({4, 1, 3, 2}), 2.5);
    std::vector<double> hundred;
    for (int i = 100; i >= 1; --i) hundred.push_back(i);
    EXPECT_EQ(Percentile95(hundred), 95);
    EXPECT_EQ(Percentile95({7}), 7);
    EXPECT_EQ(Percentile95({1, 2}), 2);
}

// Each store test runs once per layout.
class Fts5StoreTest : public ::testing::TestWithParam<Fts5Layout> {};

TEST_P(Fts5StoreTest, NextGoesOnInRowOrderRoundTheTableAndNeverGivesThePageShown) {
    TempDir dir;
    Fts5Store store;
    std::string error;
    ASSERT_TRUE(store.Open(dir / "pages.db", GetParam(), &error)) << error;
    ASSERT_TRUE(store.Add("a://1", "first", "red green"));
    ASSERT_TRUE(store.Add("a://2", "second", "green blue"));
    ASSERT_TRUE(store.Add("a://3", "third", "red blue green"));
    ASSERT_TRUE(store.Add("a://4", "fourth", "yellow"));

    // MatchExpression quotes each word, and the doubled space yields no empty term.
    const std::string redGreen = Fts5Store::MatchExpression("red  green");
    EXPECT_EQ(redGreen, "\"red\" \"green\"");
    int64_t position = 0;
    // The position carries where the last result stood, in row order. From 0 it gives page 1, then
    // 3, then wraps round to 1.
    EXPECT_EQ(store.Next(redGreen, &position), "a://1");
    EXPECT_EQ(store.Next(redGreen, &position), "a://3");
    EXPECT_EQ(store.Next(redGreen, &position), "a://1");  // round from the start

    const std::string yellow = Fts5Store::MatchExpression("yellow");
    position = 0;
    EXPECT_EQ(store.Next(yellow, &position), "a://4");
    // Only page 4 holds the word, and it was just shown, so the next call gives an empty answer
    // instead of repeating it.
    EXPECT_EQ(store.Next(yellow, &position), "");  // only the page shown holds it

    position = 0;
    EXPECT_EQ(store.Next(Fts5Store::MatchExpression("purple"), &position), "");
    // All counts matching pages, titles included; ForEachWord then reports each indexed word with
    // its page count.
    EXPECT_EQ(store.All(Fts5Store::MatchExpression("green")), 3);
    EXPECT_EQ(store.All(Fts5Store::MatchExpression("second")), 1);  // titles count
    EXPECT_EQ(store.All(Fts5Store::MatchExpression("purple")), 0);

    std::map<std::string, int64_t> words;
    store.ForEachWord([&](const std::string& w, int64_t pages) { words[w] = pages; });
    EXPECT_EQ(words["green"], 3);
    EXPECT_EQ(words["yellow"], 1);
}

TEST_P(Fts5StoreTest, PagesAddedAreThereWhenTheDatabaseIsOpenedAgain) {
    TempDir dir;
    {
        // The inner scope closes the first store before the same file is opened again.
        Fts5Store store;
        std::string error;
        ASSERT_TRUE(store.Open(dir / "pages.db", GetParam(), &error)) << error;
        ASSERT_TRUE(store.Add("a://1", "", "kept"));
    }
    Fts5Store again;
    std::string error;
    ASSERT_TRUE(again.Open(dir / "pages.db", GetParam(), &error)) << error;
    int64_t position = 0;
    EXPECT_EQ(again.Next(Fts5Store::MatchExpression("kept"), &position), "a://1");
}

// Gives each instantiation the layout's own name in the test name.
std::string LayoutTestName(const ::testing::TestParamInfo<Fts5Layout>& layout) {
    return LayoutName(layout.param);
}

INSTANTIATE_TEST_SUITE_P(Layouts, Fts5StoreTest,
                         ::testing::Values(Fts5Layout::kDefaults, Fts5Layout::kLean),
                         LayoutTestName);

}  // namespace
}  // namespace compare
