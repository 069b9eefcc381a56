// CDictionary words: AddWord, FindWord, Reset and the word walk.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "dictionary/dictionary.h"
#include "support/temp_dir.h"

namespace {

// Each logged message is expected to sit between two <br> markers, so the expected log text is
// built by joining Msg calls in the order the messages are written.
std::string Msg(const std::string& text) { return "<br>" + text + "<br>"; }

// The length is passed explicitly, so a word may hold any byte, including ones that are not word
// characters; the result is AddWord's success flag.
bool Add(CDictionary& d, const std::string& w, const PageMask& m) {
    return d.AddWord(m, w.data(), static_cast<int>(w.size()));
}
// The filter defaults to the full mask, so every page the word carries comes back; a narrower
// filter limits the answer to its pages.
PageMask Find(const CDictionary& d, const std::string& w,
              const PageMask& filter = PageMask::Full()) {
    return d.FindWord(filter, w.data(), static_cast<int>(w.size()));
}
PageMask Pages(std::initializer_list<int> numbers) {
    PageMask m;
    for (int n : numbers) m.Set(n);
    return m;
}

// The loop stops at the first empty mask, so Start and Next signal the end only by an empty mask;
// word is refilled in place on each step and copied into out.
std::vector<std::pair<std::string, PageMask>> Walk(const CDictionary& d,
                                                   const PageMask& filter = PageMask::Full()) {
    std::vector<std::pair<std::string, PageMask>> out;
    CDictionaryWordIterator it;
    std::string word;
    for (PageMask m = it.Start(d, filter, word); m.Any(); m = it.Next(word))
        out.emplace_back(word, m);
    return out;
}
std::vector<std::string> WalkWords(const CDictionary& d,
                                   const PageMask& filter = PageMask::Full()) {
    std::vector<std::string> out;
    for (auto& [w, m] : Walk(d, filter)) out.push_back(w);
    return out;
}

}  // namespace

// Capitals fold when stored: "Apple" is found by both "APPLE" and "apple", and the walk yields the
// stored small form.
TEST(DictionaryWords, CaseDoesNotMatterAndWordsAreStoredSmall) {
    CDictionary d;
    ASSERT_TRUE(Add(d, "Apple", Pages({4})));
    EXPECT_TRUE(Find(d, "APPLE") == Pages({4}));
    EXPECT_TRUE(Find(d, "apple") == Pages({4}));
    EXPECT_EQ(WalkWords(d), std::vector<std::string>{"apple"});
}

// A lookup hits only where the whole word ends on a stored word: a prefix, an extension, a changed
// first letter and the empty word all miss.
TEST(DictionaryWords, OnlyWholeStoredWordsAreFound) {
    CDictionary d;
    Add(d, "apples", Pages({1}));
    struct Case {
        const char* word;
        bool found;
    };
    for (const Case& c : {Case{"apples", true}, Case{"apple", false}, Case{"a", false},
                          Case{"applesx", false}, Case{"bpples", false}, Case{"", false}}) {
        EXPECT_EQ(Find(d, c.word).Any(), c.found) << c.word;
    }
}

// A repeated add ORs its pages into the first, giving {3, 7}; FindWord ANDs with the filter, so
// {7, 9} leaves {7} and {9} leaves nothing.
TEST(DictionaryWords, MasksOfRepeatedAddsAreOredAndFilterApplies) {
    CDictionary d;
    Add(d, "ab", Pages({3}));
    Add(d, "ab", Pages({7}));
    EXPECT_TRUE(Find(d, "ab") == Pages({3, 7}));
    EXPECT_TRUE(Find(d, "ab", Pages({7, 9})) == Pages({7}));
    EXPECT_FALSE(Find(d, "ab", Pages({9})).Any());
}

TEST(DictionaryWords, NonWordByteFailsWithTwoMessagesAndLeavesThePath) {
    CDictionary d;
    LogWatch watch;
    EXPECT_FALSE(Add(d, "ab1c", Pages({0})));
    EXPECT_EQ(watch.Added(), Msg("Letter out of range 1 49 0") + Msg("Letter range 4 2 >ab1c<"));
    // a -> array 1, b -> array 2 (left empty); nothing carries pages.
    ASSERT_EQ(d.ArrayCount(), 3);
    // Array 0 is the root; each letter's slot holds, as child, the index of the array for the next
    // letter.
    EXPECT_EQ(d.Array(0).SlotFor('a')->child, 1);
    EXPECT_EQ(d.Array(1).SlotFor('b')->child, 2);
    EXPECT_EQ(d.Array(2).FilledCount(), 0);
    EXPECT_FALSE(Find(d, "ab").Any());
    EXPECT_TRUE(WalkWords(d).empty());
}

// A zero length fails without logging; a bad first byte logs two messages and creates no array, so
// only the root remains.
TEST(DictionaryWords, FirstByteBadOrEmptyWordIsRefused) {
    CDictionary d;
    LogWatch watch;
    EXPECT_FALSE(d.AddWord(PageMask::Full(), "x", 0));
    EXPECT_EQ(watch.Added(), "");
    EXPECT_FALSE(Add(d, "9", Pages({0})));
    EXPECT_EQ(watch.Added(), Msg("Letter out of range 9 57 0") + Msg("Letter range 1 0 >9<"));
    EXPECT_EQ(d.ArrayCount(), 1);
}

// Unlike AddWord, a lookup that meets a non-word byte returns an empty mask and logs nothing.
TEST(DictionaryWords, FindWithNonWordByteIsEmptyAndSilent) {
    CDictionary d;
    Add(d, "ab", Pages({0}));
    LogWatch watch;
    for (const char* w : {"a1", "1", "a b", "ab!"}) EXPECT_FALSE(Find(d, w).Any()) << w;
    EXPECT_EQ(watch.Added(), "");
}

// The apostrophe and byte 0x80 share letter code 29; inside a word only the code is followed, but
// at the last letter the stored byte is compared.
TEST(DictionaryWords, ApostropheAndByte80ShareAPathButNotAnExactEnd) {
    CDictionary d;
    Add(d, "don't", Pages({2}));
    EXPECT_TRUE(Find(d, "don\x80t") == Pages({2})) << "only the last letter is compared";

    Add(d, "dog\x80", Pages({5}));
    LogWatch watch;
    // The end slot holds 0x80, so the apostrophe ending logs the corrupt message and finds
    // nothing.
    EXPECT_FALSE(Find(d, "dog'").Any());
    EXPECT_EQ(watch.Added(), Msg("CDictionaryLetterArray: corrupt 160"));
    EXPECT_TRUE(Find(d, "dog\x80") == Pages({5}));
    // The other byte still ORs its pages into the shared slot.
    Add(d, "dog'", Pages({6}));
    EXPECT_TRUE(Find(d, "dog\x80") == Pages({5, 6}));
}

// The walk yields a word before its continuations and siblings in letter-code order: '.' 1, ',' 2,
// letters 3 to 28, apostrophe 29, 0x81 30, 0xA2 63, '_' 64, so "a" comes before "aa", "ab" and
// then "b".
TEST(DictionaryWords, WalkIsPreOrderInLetterCodeOrder) {
    CDictionary d;
    for (const char* w : {"b", "ab", "a", "_x", "\xA2", "\x81", "'s", "z", ",", ".", "aa"})
        Add(d, w, Pages({1}));
    EXPECT_EQ(WalkWords(d), (std::vector<std::string>{".", ",", "a", "aa", "ab", "b", "z", "'s",
                                                      "\x81", "\xA2", "_x"}));
}

TEST(DictionaryWords, WalkFiltersButDescendsAndYieldsWholeMasks) {
    CDictionary d;
    Add(d, "a", Pages({1}));
    Add(d, "ab", Pages({2, 3}));
    Add(d, "abc", Pages({1}));
    // "a" carries only page 1, yet the walk still descends through it to reach "ab"; "abc" does
    // not match the filter and is skipped.
    auto walked = Walk(d, Pages({2}));
    ASSERT_EQ(walked.size(), 1u);
    EXPECT_EQ(walked[0].first, "ab");
    EXPECT_TRUE(walked[0].second == Pages({2, 3}))
        << "the yielded mask is not ANDed with the filter";
    EXPECT_TRUE(WalkWords(d, Pages({9})).empty());
}

TEST(DictionaryWords, EmptyDictionaryAndEmptyMaskWords) {
    CDictionary d;
    EXPECT_FALSE(Find(d, "anything").Any());
    EXPECT_TRUE(WalkWords(d).empty());
    // A word added with no pages makes its path but is neither found nor walked.
    ASSERT_TRUE(Add(d, "ghost", PageMask()));
    // "ghost" adds one array each for g, h, o and s; t ends the word in the array of s and needs
    // no array of its own, giving the root plus 4, which is 5.
    EXPECT_EQ(d.ArrayCount(), 5);
    EXPECT_FALSE(Find(d, "ghost").Any());
    EXPECT_TRUE(WalkWords(d).empty());
    CDictionaryWordIterator it;
    std::string w;
    EXPECT_FALSE(it.Start(d, PageMask::Full(), w).Any());
    EXPECT_FALSE(it.Next(w).Any()) << "Next after the end stays at the end";
}

// Reset brings the words back to one empty root array but leaves masks alone, so the hand-made
// entry with key 42 is still found at index 0.
TEST(DictionaryWords, ResetDropsWordsButKeepsThePageTable) {
    CDictionary d;
    Add(d, "kept", Pages({0}));
    auto entry = std::make_unique<CDictionaryMask>();
    entry->pageKey = 42;
    d.masks.entries.push_back(std::move(entry));
    // The entry is pushed straight into entries, so m_size is set by hand to count it.
    d.masks.m_size = 1;
    d.Reset();
    EXPECT_EQ(d.ArrayCount(), 1);
    EXPECT_EQ(d.Array(0).FilledCount(), 0);
    EXPECT_FALSE(Find(d, "kept").Any());
    EXPECT_EQ(d.masks.m_size, 1);
    EXPECT_EQ(d.masks.FindByKey(42), 0);
}

// Random words against a plain map ordered by letter codes: every word is
// found with its mask, the walk yields exactly the map in order.
TEST(DictionaryWords, RandomWordsMatchAnOrderedModel) {
    // Capitals, the apostrophe, underscore and two high bytes are mixed in so that folding and the
    // whole code order are exercised; X, Y and Z fold to small letters that no other byte yields.
    const std::string alphabet = ".,abcdefgXYZ'_\x81\xA2";
    std::mt19937 rng(99);
    for (int round = 0; round < 20; ++round) {
        CDictionary d;
        // The model is ordered by letter code, the same order the walk promises, so the map's
        // order is the expected walk order.
        auto byCode = [](const std::string& a, const std::string& b) {
            return std::lexicographical_compare(
                a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
                    return letters::LetterCode(static_cast<uint8_t>(x)) <
                           letters::LetterCode(static_cast<uint8_t>(y));
                });
        };
        std::map<std::string, PageMask, decltype(byCode)> model(byCode);
        for (int i = 0; i < 400; ++i) {
            std::string w;
            const int len = 1 + static_cast<int>(rng() % 7);
            for (int k = 0; k < len; ++k) w.push_back(alphabet[rng() % alphabet.size()]);
            const PageMask m = PageMask::Single(static_cast<int>(rng() % 256));
            ASSERT_TRUE(Add(d, w, m));
            std::string lower = w;
            for (char& c : lower) c = static_cast<char>(letters::FoldCase(static_cast<uint8_t>(c)));
            // Folding the key and ORing the mask mirror what AddWord does with capitals and
            // repeated words.
            model[lower] |= m;
        }
        std::vector<std::pair<std::string, PageMask>> expected(model.begin(), model.end());
        auto walked = Walk(d);
        ASSERT_EQ(walked.size(), expected.size());
        for (size_t i = 0; i < expected.size(); ++i) {
            EXPECT_EQ(walked[i].first, expected[i].first);
            EXPECT_TRUE(walked[i].second == expected[i].second) << expected[i].first;
            EXPECT_TRUE(Find(d, expected[i].first) == expected[i].second) << expected[i].first;
        }
    }
}

// The walk stack holds at most 65535 entries: a deeper word is not reached,
// and the walk still ends instead of wrapping its count.
TEST(DictionaryWords, WalkEndsOnWordsDeeperThanItsStack) {
    CDictionary d;
    const std::string deep(70000, 'q');
    ASSERT_TRUE(Add(d, deep, Pages({1})));
    const std::string shallow(1000, 'r');
    ASSERT_TRUE(Add(d, shallow, Pages({2})));
    // FindWord follows child indices one letter at a time and so still reaches the 70000-letter
    // word.
    EXPECT_TRUE(Find(d, deep) == Pages({1}));
    // 'q' orders before 'r', so the deep word is left out altogether rather than merely placed
    // later, and the walk still gets to the shallow one.
    EXPECT_EQ(WalkWords(d), std::vector<std::string>{shallow});
}
