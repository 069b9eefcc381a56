// The ranked list's score: the words compared, and each signal's effect in a
// table of small cases, one page against another that differs in one signal.
#include "search/page_score.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using Words = std::vector<std::string>;

TEST(PageScore, WordsAreComparedCutFoldedAndSingular) {
    EXPECT_EQ(ComparableWords("Window Functions"), (Words{"window", "function"}));
    EXPECT_EQ(ComparableWords("pg_stat_activity os.path.join"),
              (Words{"pg", "stat", "activity", "os", "path", "join"}));
    EXPECT_EQ(ComparableWords("a is gas"), (Words{"is", "gas"}));  // one byte: left out
    EXPECT_EQ(ComparableWords("sql-vacuum"), (Words{"sql", "vacuum"}));
}

struct Page {
    std::string address;
    std::string title;
    uint32_t words = 500;
    int64_t ageDays = 10;
};

double Score(const std::string& search, const Page& page) {
    const Words words = ComparableWords(search);
    PageSignals signals = SignalsOf(page.address, page.title, words);
    signals.wordCount = page.words;
    signals.ageSeconds = page.ageDays * 86400;
    return PageScore(words.size(), signals);
}

// Each case: a search, the page that should rank higher, and one that
// differs from it in the signal named.
struct Case {
    const char* signal;
    const char* search;
    Page better;
    Page worse;
};

const Case kCases[] = {
    {"the words in the title",
     "vacuum full",
     {"file:///doc/a.html", "VACUUM FULL and you"},
     {"file:///doc/a.html", "Routine maintenance"}},
    {"more of the words in the title",
     "window function",
     {"file:///doc/a.html", "Window functions"},
     {"file:///doc/a.html", "Aggregate functions"}},
    {"a title that is the words alone",
     "window function",
     {"file:///doc/a.html", "Window Functions"},
     {"file:///doc/a.html", "Window Functions and other aggregate tricks"}},
    {"the words in the address's last part",
     "vacuum",
     {"file:///doc/sql-vacuum.html", "Command"},
     {"file:///doc/sql-analyze.html", "Command"}},
    {"the words in the rest of the address",
     "howto",
     {"file:///doc/howto/a.html", "Page"},
     {"file:///doc/library/a.html", "Page"}},
    {"a file name of the words alone",
     "regex",
     {"file:///doc/regex.html", "Page"},
     {"file:///doc/regex-syntax-notes.html", "Page"}},
    {"a shorter page",
     "lambda",
     {"file:///doc/a.html", "Page", 800},
     {"file:///doc/a.html", "Page", 8000}},
    {"a more recent capture",
     "lambda",
     {"file:///doc/a.html", "Page", 500, 1},
     {"file:///doc/a.html", "Page", 500, 400}},
    {"the title outweighs length",
     "unicode",
     {"file:///doc/howto/unicode.html", "Unicode HOWTO", 6000},
     {"file:///doc/codecs.html", "codecs", 900}},
};

TEST(PageScore, EachSignalRaisesThePage) {
    for (const Case& c : kCases)
        EXPECT_GT(Score(c.search, c.better), Score(c.search, c.worse)) << c.signal;
}

TEST(PageScore, ShortPagesAndUnknownLengthsCostNothing) {
    const Page unknown{"file:///doc/a.html", "Page", 0};
    const Page shortPage{"file:///doc/a.html", "Page", 60};
    EXPECT_DOUBLE_EQ(Score("lambda", unknown), Score("lambda", shortPage));
}

TEST(PageScore, AddressSignalsIgnoreSchemeQueryAndFileKind) {
    // Search words: vacuum (bit 0), doc (bit 1), page (bit 2), html (bit 3).
    const PageSignals signals = SignalsOf("https://host.example/docs/sql-vacuum.html?x=page#top",
                                          "Page one", ComparableWords("vacuum docs page html"));
    EXPECT_EQ(signals.leaf.words, 2u);  // sql, vacuum
    EXPECT_EQ(signals.leaf.found, 1u);
    EXPECT_EQ(signals.path.words, 3u);  // host, example, doc
    EXPECT_EQ(signals.path.found, 2u);
    EXPECT_EQ(signals.title.words, 2u);  // page, one
    EXPECT_EQ(signals.title.found, 4u);
}

TEST(PageScore, MatchesCountEachWordOfTheTextOnce) {
    const WordMatch match =
        MatchWords("Window functions: window, FUNCTION.", {"window", "function"});
    EXPECT_EQ(match.words, 4u);
    EXPECT_EQ(match.found, 3u);
    EXPECT_EQ(MatchWords("", {"window"}).words, 0u);
}

// A text's signature never misses a word it holds, in the forms the score
// compares (case, a final "s", parts of joined words), and the score with
// what the signatures allow is never below the score with the texts
// themselves: the ceiling by which pages are passed over before their
// addresses are read.
TEST(PageScore, SignaturesNeverMissAWordNorLowerTheScore) {
    const struct {
        const char* text;
        const char* search;
        uint32_t holds;  // search word i held: bit i
    } cases[] = {
        {"file:///doc/Window-Functions.html", "window function", 3},  // case, plural
        {"file:///doc/sql-vacuum.html", "vacuum full", 1},
        {"file:///doc/pg_stat_activity.html", "stat activity", 3},
        {"os.path.join", "join path", 3},
        {"Vacuum Full", "vacuum full", 3},
        {"file:///doc/sql-vacuum.html", "analyze", 0},
        {"file:///doc/restate.html", "stat", 0},  // inside a word: not held
        {"", "stat", 0},
    };
    for (const auto& c : cases) {
        const std::vector<std::string> words = ComparableWords(c.search);
        uint32_t textWords = 0;
        const WordSignature text = SignatureOf(c.text, &textWords);
        const WordMatch exact = MatchWords(c.text, words);
        EXPECT_EQ(exact.found, c.holds) << c.text;
        EXPECT_EQ(textWords, exact.words) << c.text;
        const uint32_t mayHold = WordsItMayHold(text, SearchSignatures(words));
        EXPECT_EQ(mayHold & exact.found, exact.found) << c.text;
        // As the title, as the last part and as the rest of an address.
        for (WordMatch PageSignals::*signal :
             {&PageSignals::title, &PageSignals::leaf, &PageSignals::path}) {
            PageSignals known, ceiling;
            known.*signal = exact;
            ceiling.*signal = {textWords, mayHold};
            EXPECT_GE(PageScore(words.size(), ceiling), PageScore(words.size(), known)) << c.text;
        }
    }
    EXPECT_EQ(WordsItMayHold(SignatureOf(""), SearchSignatures({"stat"})), 0u);
    // A text's signature is that of its comparable words, whatever their length.
    for (const std::string& text :
         {std::string("Window-Functions, tables; a bus. IS"), std::string(300, 'x') + "s vs",
          std::string("pg_stat_activity")}) {
        WordSignature words;
        for (const WordSignature& word : SearchSignatures(ComparableWords(text))) {
            words.low |= word.low;
            words.high |= word.high;
        }
        const WordSignature whole = SignatureOf(text);
        EXPECT_EQ(whole.low, words.low) << text;
        EXPECT_EQ(whole.high, words.high) << text;
    }
    EXPECT_TRUE(SearchSignatures({}).empty());
}

// The address is cut where the score reads it: the last part without the
// file's kind, and the rest after "//" without query or fragment.
TEST(PageScore, AnAddressSplitsIntoLastPartAndPath) {
    const struct {
        const char* address;
        const char* leaf;
        const char* path;
    } cases[] = {
        {"https://host.example/doc/sql-vacuum.html?x=1#top", "sql-vacuum", "host.example/doc"},
        {"https://host.example/doc/", "doc", "host.example"},
        {"https://host.example", "host", ""},  // the last part is the host
        {"file:///a/.hidden", ".hidden", "/a"},
    };
    for (const auto& c : cases) {
        const AddressParts parts = SplitAddress(c.address);
        EXPECT_EQ(parts.leaf, c.leaf) << c.address;
        EXPECT_EQ(parts.path, c.path) << c.address;
    }
}

}  // namespace
