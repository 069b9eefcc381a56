/*
 * Tests CSearchTermCache, which keeps a list of search terms in memory and saves it as one record
 * under kRecordKey in a CBodyStore bucket. Each record item is a fixed 32-bit time, then the text,
 * then a zero byte. The fixture reads and overwrites that record directly, to stand in for another
 * process. The tests cover how Touch writes it, how Merge folds a stored record into the list,
 * trimming by age under the SearchTerms limit, completion, removal, and two processes writing at
 * once.
 */
#include "search/search_term_cache.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <ctime>
#include <random>
#include <string>
#include <vector>

#include "platform/child_process.h"
#include "platform/le_coding.h"
#include "services/settings.h"
#include "store/body_store.h"
#include "store/store_bucket.h"
#include "support/store_test_util.h"
#include "support/temp_dir.h"

namespace {

int32_t Now() { return static_cast<int32_t>(std::time(nullptr)); }

// Builds one item: a fixed 32-bit time, the text and a zero byte, so "cats" takes 4 + 4 + 1 = 9
// bytes.
std::string Item(int32_t time, const std::string& text) {
    std::string bytes;
    le::PutFixed32(&bytes, static_cast<uint32_t>(time));
    bytes += text;
    bytes.push_back('\0');
    return bytes;
}

class TermCacheTest : public ::testing::Test {
  protected:
    // A limit of 100 keeps trimming out of tests that do not set their own. TearDown restores
    // every default, so a lowered limit cannot leak into the next test.
    void SetUp() override { g_settings.SearchTerms = 100; }
    void TearDown() override { g_settings = Settings{}; }

    std::string Record() {
        CStoreBucket bucket(store, CSearchTermCache::kRecordKey);
        std::string data;
        bucket.ReadEntry(CSearchTermCache::kRecordKey, &data);
        return data;
    }
    void WriteRecord(const std::string& bytes) {
        CStoreBucket bucket(store, CSearchTermCache::kRecordKey);
        ASSERT_TRUE(StatusSucceeded(bucket.WriteEntry(CSearchTermCache::kRecordKey, bytes.data(),
                                                      static_cast<uint32_t>(bytes.size()))));
    }
    // Reads the list in index order through Count and TermAt, so list order can be compared as a
    // vector.
    std::vector<std::string> Texts(CSearchTermCache& cache) {
        std::vector<std::string> texts;
        for (int i = 0; i < cache.Count(); ++i) {
            std::string text;
            EXPECT_TRUE(cache.TermAt(i, text));
            texts.push_back(text);
        }
        return texts;
    }

    TempDir folder;
    CBodyStore store{folder.path(), ".bds", 1};
};

TEST_F(TermCacheTest, FirstTouchStoresExactlyThatItem) {
    CSearchTermCache cache(&store);
    int32_t before = Now();
    CSearchTerm term = cache.Touch("cats");
    EXPECT_GE(term.time, before);
    EXPECT_EQ(Record(), Item(term.time, "cats"));
}

TEST_F(TermCacheTest, RecordHoldsItemsInListOrder) {
    CSearchTermCache cache(&store);
    cache.Touch("cats");
    cache.Touch("big dogs");
    cache.Touch("cats");  // renews the time, moves nothing
    std::string record = Record();
    // "cats" is 9 bytes and "big dogs" is 4 + 8 + 1 = 13, so 22 bytes means the second touch of
    // "cats" added no item. "big dogs" therefore starts its text at 9 + 4 = 13.
    ASSERT_EQ(record.size(), 22u);
    EXPECT_EQ(record.substr(4, 5), std::string("cats\0", 5));
    EXPECT_EQ(record.substr(13), std::string("big dogs\0", 9));
}

TEST_F(TermCacheTest, MergeTakesLaterTimesAndAppendsNewTermsInRecordOrder) {
    WriteRecord(Item(100, "cats"));
    CSearchTermCache cache(&store);
    cache.Merge();
    CSearchTerm cats;
    ASSERT_TRUE(cache.FindTerm("cats", &cats));
    EXPECT_EQ(cats.time, 100);

    // The stored 50 for "cats" is older than 100, so it loses. "zebra" and "apple" are new and go
    // to the end in record order, not in order of time or text.
    WriteRecord(Item(50, "cats") + Item(70, "zebra") + Item(60, "apple"));
    cache.Merge();
    ASSERT_TRUE(cache.FindTerm("cats", &cats));
    EXPECT_EQ(cats.time, 100) << "an earlier stored time must not win";
    WriteRecord(Item(500, "cats"));
    cache.Merge();
    ASSERT_TRUE(cache.FindTerm("cats", &cats));
    EXPECT_EQ(cats.time, 500);
    EXPECT_EQ(Texts(cache), (std::vector<std::string>{"cats", "zebra", "apple"}));
}

// Merging a record against a model of the rule (each stored term meets the
// list's term of its text, the later time wins; a new text goes to the end in
// record order): records that start with the list's own terms in its order,
// as the process's last write does, then go on in another order, with texts
// twice, new texts, and a cut at a random byte.
TEST_F(TermCacheTest, MergeAgreesWithTheRuleForAnyRecord) {
    // A fixed seed replays the same 200 rounds on every run, so a round named in a failure can be
    // reproduced.
    std::mt19937 rng(29);
    using Model = std::vector<std::pair<std::string, int32_t>>;
    // The model decodes with the same DecodeSearchTerms and matches whole texts, so "dogs" and
    // "big dogs" stay separate terms.
    auto apply = [](Model& model, const std::string& record) {
        std::vector<CSearchTerm> stored;
        const auto* p = reinterpret_cast<const uint8_t*>(record.data());
        DecodeSearchTerms(p, p + record.size(), &stored);
        for (const CSearchTerm& term : stored) {
            auto it = std::find_if(model.begin(), model.end(),
                                   [&](const auto& kept) { return kept.first == term.text; });
            if (it == model.end())
                model.emplace_back(term.text, term.time);
            else
                it->second = std::max(it->second, term.time);
        }
    };
    const char* const texts[] = {"cats", "dogs", "big dogs", "owl", "emu", "yak", "gnu", "elk"};
    for (int round = 0; round < 200; ++round) {
        std::string first;
        for (int i = 0, n = static_cast<int>(rng() % 6); i < n; ++i)
            first += Item(static_cast<int32_t>(rng() % 100), texts[rng() % 8]);
        WriteRecord(first);
        CSearchTermCache cache(&store);
        cache.Merge();
        Model model;
        apply(model, first);
        ASSERT_EQ(Texts(cache).size(), model.size());

        std::string second;
        // The second record starts with the model's first `same` texts in model order (from none
        // to all of them), as a process's own last write would. It then adds up to five random
        // items, which may be repeats or new texts.
        const size_t same = rng() % (model.size() + 1);
        for (size_t i = 0; i < same; ++i)
            second += Item(static_cast<int32_t>(rng() % 100), model[i].first);
        for (int i = 0, n = static_cast<int>(rng() % 6); i < n; ++i)
            second += Item(static_cast<int32_t>(rng() % 100), texts[rng() % 8]);
        // About one round in three cuts the record at a random byte, inside a time or inside a
        // text. The model decodes the same cut bytes.
        if (!second.empty() && rng() % 3 == 0) second.resize(rng() % second.size());
        WriteRecord(second);
        cache.Merge();
        apply(model, second);

        const std::vector<std::string> got = Texts(cache);
        ASSERT_EQ(got.size(), model.size()) << "round " << round;
        for (size_t i = 0; i < model.size(); ++i) {
            ASSERT_EQ(got[i], model[i].first) << "round " << round;
            CSearchTerm term;
            ASSERT_TRUE(cache.FindTerm(got[i], &term));
            ASSERT_EQ(term.time, model[i].second) << "round " << round << " " << got[i];
        }
    }
}

TEST_F(TermCacheTest, RecordCutShortIsReadUpToItsEnd) {
    struct Case {
        const char* name;
        std::string record;
        std::vector<std::string> expected;
    };
    // Cut to 6 bytes, "dogs" keeps its whole time and "do" without a zero byte, which still reads
    // as a term. Cut to 3 bytes, it ends inside the time, so nothing after "cats" is read.
    const std::vector<Case> cases = {
        {"cut inside a text", Item(10, "cats") + Item(20, "dogs").substr(0, 6), {"cats", "do"}},
        {"cut inside a time", Item(10, "cats") + Item(20, "dogs").substr(0, 3), {"cats"}},
        {"no record bytes", "", {}},
    };
    for (const Case& c : cases) {
        WriteRecord(c.record);
        CSearchTermCache cache(&store);
        cache.Merge();
        EXPECT_EQ(Texts(cache), c.expected) << c.name;
    }
}

TEST_F(TermCacheTest, AbsentRecordMergesNothingAndLeavesTheFileAlone) {
    { CStoreBucket make(store, 0u); }
    // Opening bucket 0 creates 0.bds, the file the touch test below watches. LoadIfEmpty with no
    // record must leave its bytes unchanged.
    const auto before = ReadFileBytes(folder / "0.bds");
    CSearchTermCache cache(&store);
    cache.LoadIfEmpty();
    EXPECT_EQ(cache.Count(), 0);
    EXPECT_EQ(ReadFileBytes(folder / "0.bds"), before);
}

// A press repeats the same text many times a second: a record that would
// come out byte for byte as it is stays untouched, bucket header and all.
TEST_F(TermCacheTest, ATouchThatChangesNoByteOfTheRecordWritesNothing) {
    // The stored time is 1000 seconds ahead of this clock, so touching "dogs" now loses to it and
    // leaves the record's bytes the same.
    const int32_t later = Now() + 1000;  // another process's clock, ahead
    WriteRecord(Item(later, "cats") + Item(later, "dogs"));
    const auto before = ReadFileBytes(folder / "0.bds");
    CSearchTermCache cache(&store);
    cache.Merge();
    cache.Touch("dogs");  // the later time wins: the same bytes
    EXPECT_EQ(ReadFileBytes(folder / "0.bds"), before);

    cache.Touch("birds");
    EXPECT_EQ(Record(), Item(later, "cats") + Item(later, "dogs") + Item(Now(), "birds"));
}

TEST_F(TermCacheTest, TrimDropsOldestFirstAndKeepsTheCurrentSecond) {
    int32_t now = Now();
    WriteRecord(Item(now - 300, "a") + Item(now - 200, "b") + Item(now - 100, "c"));
    CSearchTermCache cache(&store);
    cache.LoadIfEmpty();
    g_settings.SearchTerms = 2;
    // Four terms against a limit of 2: the oldest two, "a" (now - 300) and "b" (now - 200), go.
    cache.Touch("d");
    EXPECT_EQ(Texts(cache), (std::vector<std::string>{"c", "d"}));

    g_settings.SearchTerms = 0;
    // At limit 0 only terms stamped in the current second stay, and "d" is among them only if the
    // clock has not moved on.
    cache.Touch("e");
    // Terms stamped in the current second survive even a limit of 0.
    for (const std::string& text : Texts(cache)) EXPECT_TRUE(text == "d" || text == "e") << text;
    EXPECT_TRUE(cache.FindTerm("e"));
}

TEST_F(TermCacheTest, TrimAmongEqualTimesDropsTheFirst) {
    int32_t old = Now() - 50;
    WriteRecord(Item(old, "x") + Item(old, "y") + Item(old, "z"));
    CSearchTermCache cache(&store);
    cache.Merge();
    // With all three times equal, Trim(2) drops the first in list order, "x".
    cache.Trim(2);
    EXPECT_EQ(Texts(cache), (std::vector<std::string>{"y", "z"}));
}

TEST_F(TermCacheTest, CompletionIsCaseSensitivePrefixFirstInListOrder) {
    WriteRecord(Item(1, "cab") + Item(2, "cat") + Item(3, "c"));
    CSearchTermCache cache(&store);
    cache.Merge();
    struct Case {
        const char* typed;
        bool found;
        const char* completion;
    } cases[] = {{"ca", true, "cab"}, {"cat", true, "cat"}, {"CA", false, ""}, {"cabs", false, ""}};
    for (const Case& c : cases) {
        std::string out = "unchanged";
        EXPECT_EQ(cache.CompleteTerm(c.typed, out), c.found) << c.typed;
        EXPECT_EQ(out, c.found ? c.completion : "unchanged") << c.typed;
    }
}

TEST_F(TermCacheTest, RemoveMatchesExactBytesAndClearEmptiesTheList) {
    WriteRecord(Item(1, "cats") + Item(2, "dogs"));
    CSearchTermCache cache(&store);
    cache.Merge();
    cache.RemoveTerm("Cats");
    EXPECT_EQ(cache.Count(), 2);
    cache.RemoveTerm("cats");
    EXPECT_EQ(Texts(cache), (std::vector<std::string>{"dogs"}));
    cache.ClearTerms();
    EXPECT_EQ(cache.Count(), 0);
    std::string text;
    EXPECT_FALSE(cache.TermAt(0, text));
}

TEST_F(TermCacheTest, TwoProcessesTouchingDifferentTermsLoseNone) {
    constexpr int kTerms = 40;
    std::vector<int> children;
    for (int child = 0; child < 2; ++child) {
        // Each child opens its own cache on the same store and touches 40 texts that the other
        // child never uses. A failed start gives a pid of 0 or less.
        children.push_back(platform::StartChildProcess([this, child] {
            CSearchTermCache cache(&store);
            for (int i = 0; i < kTerms; ++i)
                cache.Touch("p" + std::to_string(child) + "-" + std::to_string(i));
            return 0;
        }));
        ASSERT_GT(children.back(), 0);
    }
    for (int pid : children) EXPECT_EQ(platform::WaitChildProcess(pid), 0);

    // Finding all 80 texts shows that neither process's writes replaced the other's.
    CSearchTermCache cache(&store);
    cache.Merge();
    EXPECT_EQ(cache.Count(), 2 * kTerms);
    for (int child = 0; child < 2; ++child)
        for (int i = 0; i < kTerms; ++i)
            EXPECT_TRUE(cache.FindTerm("p" + std::to_string(child) + "-" + std::to_string(i)));
}

}  // namespace
