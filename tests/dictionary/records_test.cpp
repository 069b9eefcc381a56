// The pages and words records: exact bytes, reading with expiry and filters,
// every failure rule, and damaged records (cut short, random, mutated) read
// as failures without harm.
#include <gtest/gtest.h>

#include <random>
#include <string>

#include "dictionary/dictionary.h"
#include "record_bytes.h"
#include "services/settings.h"
#include "support/temp_dir.h"

namespace {

// A single logged message appears in the watch's text framed by "<br>" on both sides, so
// expectations are built through this.
std::string Msg(const std::string& text) { return "<br>" + text + "<br>"; }

// Builds a mask with exactly the listed page numbers set.
PageMask Pages(std::initializer_list<int> numbers) {
    PageMask m;
    for (int n : numbers) m.Set(n);
    return m;
}
// ASSERT inside a void helper ends only this helper on failure, not the calling test.
void Add(CDictionary& d, const std::string& w, const PageMask& m) {
    ASSERT_TRUE(d.AddWord(m, w.data(), static_cast<int>(w.size())));
}
PageMask Find(const CDictionary& d, const std::string& w) {
    return d.FindWord(PageMask::Full(), w.data(), static_cast<int>(w.size()));
}
// The filter is passed to WriteWords; items are still written when it empties their masks, as one
// test below shows.
Bytes WordsOf(CDictionary& d, const PageMask& filter = PageMask::Full()) {
    std::string out;
    d.WriteWords(&out, filter);
    return ToBytes(out);
}
Bytes PagesOf(CDictionary& d) {
    std::string out;
    EXPECT_TRUE(d.WritePages(&out, PageMask::Full()));
    return ToBytes(out);
}
// Reads through ReadView over the given bytes, so the reader's view ends exactly at the record's
// end.
bool ReadWords(CDictionary& d, const Bytes& b, const PageMask& filter = PageMask::Full()) {
    return ReadView(
        b, [&](const uint8_t** p, const uint8_t* end) { return d.ReadWords(p, end, filter); });
}
bool ReadPages(CDictionary& d, const Bytes& b, bool expire = false, uint32_t keep = kNoPageKey) {
    return ReadView(b, [&](const uint8_t** p, const uint8_t* end) {
        return d.ReadPages(p, end, expire, keep);
    });
}
bool ReadPageKeys(CDictionary& d, const Bytes& b, uint32_t key, int* position) {
    return ReadView(b, [&](const uint8_t** p, const uint8_t* end) {
        return d.ReadPageKeys(p, end, key, position);
    });
}
// Appends an entry and keeps m_size equal to the vector's size, the same invariant the failure
// tests check after each read.
void AddEntry(CDictionary& d, uint16_t number, uint32_t key, int32_t time) {
    auto e = std::make_unique<CDictionaryMask>();
    e->maskNumber = number;
    e->pageKey = key;
    e->time = time;
    d.masks.entries.push_back(std::move(e));
    d.masks.m_size = static_cast<int32_t>(d.masks.entries.size());
}
// A pages record from (key, number, time) triples.
struct PageRow {
    uint32_t key;
    uint16_t number;
    int32_t time;
};
// Lays out a version byte, a 32-bit count, every key, then for each row a 16-bit number and a
// 32-bit time; two rows give 1 + 4 + 2*4 + 2*6 = 25 bytes.
Bytes PagesRecord(std::initializer_list<PageRow> rows, int version = 1) {
    Bytes b = Concat({B({version}), Le32(static_cast<uint32_t>(rows.size()))});
    for (const PageRow& r : rows) b = Concat({b, Le32(r.key)});
    for (const PageRow& r : rows)
        b = Concat({b, Le16(r.number), Le32(static_cast<uint32_t>(r.time))});
    return b;
}
// Counts the words the iterator yields; the loop ends when Start or Next returns an empty mask, so
// a walk that never ends would hang here.
size_t CountWalk(const CDictionary& d) {
    size_t n = 0;
    CDictionaryWordIterator it;
    std::string w;
    for (PageMask m = it.Start(d, PageMask::Full(), w); m.Any(); m = it.Next(w)) ++n;
    return n;
}
// Total filled slots across all arrays, the bound a finished walk's word count is held to.
size_t FilledSlots(const CDictionary& d) {
    size_t n = 0;
    for (int i = 0; i < d.ArrayCount(); ++i) n += static_cast<size_t>(d.Array(i).FilledCount());
    return n;
}

// Saves the global expiry setting on construction and restores it on destruction, so a test that
// changes it leaves later tests unaffected.
class ExpiryGuard {
  public:
    ExpiryGuard() : m_saved(g_settings.PageExpirySeconds) {}
    ~ExpiryGuard() { g_settings.PageExpirySeconds = m_saved; }

  private:
    int32_t m_saved;
};

const Bytes kMinusOne = Le32(0xFFFFFFFFu);

}  // namespace

TEST(DictionaryRecords, ListedExampleBytes) {
    {
        CDictionary d;
        // An empty dictionary still writes one root array whose block is only its terminating 0;
        // its pages record is a version and a zero count.
        EXPECT_EQ(WordsOf(d), B({1, 1, 0, 0, 0, 0}));
        EXPECT_EQ(PagesOf(d), B({1, 0, 0, 0, 0}));
    }
    {
        CDictionary d;
        Add(d, "a", Pages({0}));
        // One item: letter, the no-child field, the mask code for page 0, then the root block's
        // terminator.
        EXPECT_EQ(WordsOf(d), Concat({B({1, 1, 0, 0, 0, 'a'}), kMinusOne, B({0, 255, 0})}));
    }
    {
        CDictionary d;
        Add(d, "ab", Pages({2}));
        // The root item a points at array 1 and carries no page of its own; array 1 holds b with
        // page 2.
        EXPECT_EQ(WordsOf(d), Concat({B({1, 2, 0, 0, 0}), B({'a', 1, 0, 0, 0, 255, 1, 0}), B({'b'}),
                                      kMinusOne, B({2, 253, 0})}));
    }
    {
        CDictionary d;
        AddEntry(d, 7, 0x11223344u, 0x01020304);
        AddEntry(d, 255, 0xAABBCCDDu, -2);
        // Keys come first, little-endian, then each entry's 16-bit number and 32-bit time; the
        // time -2 is written as FE FF FF FF.
        EXPECT_EQ(PagesOf(d),
                  Concat({B({1, 2, 0, 0, 0, 0x44, 0x33, 0x22, 0x11, 0xDD, 0xCC, 0xBB, 0xAA}),
                          B({7, 0, 4, 3, 2, 1}), B({255, 0, 0xFE, 0xFF, 0xFF, 0xFF})}));
    }
}

TEST(DictionaryRecords, RemovedPagesLeaveMasksAndDeadLettersLeaveRecords) {
    CDictionary d;
    Add(d, "ab", Pages({2}));
    // Removing page 2 empties b's mask on writing, yet b's item is still written, with the same
    // mask code as the page-less prefix a.
    d.masks.removed.Set(2);
    const Bytes first = WordsOf(d);
    EXPECT_EQ(first, Concat({B({1, 2, 0, 0, 0}), B({'a', 1, 0, 0, 0, 255, 1, 0}), B({'b'}),
                             kMinusOne, B({255, 1, 0})}));

    CDictionary back;
    ASSERT_TRUE(ReadWords(back, first));
    ASSERT_NE(back.Array(1).SlotFor('b'), nullptr);
    EXPECT_TRUE(back.Array(1).SlotFor('b')->IsDead());
    // The b slot read back with an empty mask is dead, so rewriting drops it and array 1 shrinks
    // to its 0 terminator.
    EXPECT_EQ(WordsOf(back), Concat({B({1, 2, 0, 0, 0}), B({'a', 1, 0, 0, 0, 255, 1, 0}), B({0})}))
        << "the dead letter is dropped; the dead array stays as one 0 byte";
}

TEST(DictionaryRecords, WriteFilterEmptiesMasksButKeepsTheItems) {
    CDictionary d;
    Add(d, "ab", Pages({2}));
    Add(d, "c", Pages({5}));
    // Only page 5 passes the filter: b keeps its item with an empty mask, and c keeps page 5.
    EXPECT_EQ(WordsOf(d, Pages({5})),
              Concat({B({1, 2, 0, 0, 0}), B({'a', 1, 0, 0, 0, 255, 1}), B({'c'}), kMinusOne,
                      B({5, 250, 0}), B({'b'}), kMinusOne, B({255, 1, 0})}));
}

TEST(DictionaryRecords, WordsRoundTripAndReadFilter) {
    std::mt19937 rng(5);
    CDictionary d;
    std::vector<std::string> words;
    for (int i = 0; i < 500; ++i) {
        std::string w;
        for (int k = 0, len = 1 + static_cast<int>(rng() % 9); k < len; ++k)
            w.push_back("abcdeXYZ.,'_\x81"[rng() % 13]);
        words.push_back(w);
        Add(d, w,
            PageMask::Single(static_cast<int>(rng() % 256)) |
                PageMask::Single(static_cast<int>(rng() % 256)));
    }
    const Bytes bytes = WordsOf(d);
    CDictionary back;
    ASSERT_TRUE(ReadWords(back, bytes));
    EXPECT_EQ(back.version, 1);
    // Rewriting what was read gives the same bytes, and every word finds the same pages.
    EXPECT_EQ(WordsOf(back), bytes);
    for (const std::string& w : words) EXPECT_TRUE(Find(back, w) == Find(d, w)) << w;

    const PageMask filter = RangeMask(127, 0);
    CDictionary half;
    // The filter and the removed number both apply on reading: each word keeps its pages within
    // the filter, minus page 3.
    half.masks.removed.Set(3);  // removed numbers are dropped on reading too
    ASSERT_TRUE(ReadWords(half, bytes, filter));
    for (const std::string& w : words)
        EXPECT_TRUE(Find(half, w) == AndNot(Find(d, w) & filter, Pages({3}))) << w;
}

TEST(DictionaryRecords, PagesRoundTripAndKeyLookup) {
    CDictionary d;
    AddEntry(d, 0, 10, 1000);
    AddEntry(d, 9, 20, -5);
    AddEntry(d, 4, 10, 77);
    const Bytes bytes = PagesOf(d);
    // A 5-byte head plus 10 bytes per entry: a 4-byte key, a 2-byte number and a 4-byte time.
    ASSERT_EQ(bytes.size(), 5u + 10u * 3);

    CDictionary back;
    ASSERT_TRUE(ReadPages(back, bytes));
    ASSERT_EQ(back.masks.m_size, 3);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(back.masks.entries[i]->pageKey, d.masks.entries[i]->pageKey);
        EXPECT_EQ(back.masks.entries[i]->maskNumber, d.masks.entries[i]->maskNumber);
        EXPECT_EQ(back.masks.entries[i]->time, d.masks.entries[i]->time);
    }
    // ReadPages stamps masks.now with the current time; within one second allows for a second
    // boundary passing.
    EXPECT_LE(CDictionaryMaskTable::CurrentTime() - back.masks.now, 1);

    // Only the keys are needed to find a page: the last match wins.
    const Bytes head(bytes.begin(), bytes.begin() + 5 + 4 * 3);
    CDictionary keys;
    int position = 99;
    ASSERT_TRUE(ReadPageKeys(keys, head, 10, &position));
    EXPECT_EQ(position, 2);
    // The count is taken from the head although only the keys were read.
    EXPECT_EQ(keys.masks.m_size, 3);
    ASSERT_TRUE(ReadPageKeys(keys, head, 30, &position));
    // A key that is absent reports -1.
    EXPECT_EQ(position, -1);
}

TEST(DictionaryRecords, FullTableKeysFitIn1029Bytes) {
    CDictionary d;
    for (int n = 0; n < 256; ++n)
        AddEntry(d, static_cast<uint16_t>(n), static_cast<uint32_t>(n * 7), n);
    const Bytes bytes = PagesOf(d);
    // 256 entries of 10 bytes after the 5-byte head.
    ASSERT_EQ(bytes.size(), 5u + 2560u);
    // 1029 = 5 + 256 * 4: the head and every key, with no number or time pairs.
    const Bytes head(bytes.begin(), bytes.begin() + 1029);
    CDictionary keys;
    int position = -1;
    ASSERT_TRUE(ReadPageKeys(keys, head, 255 * 7, &position));
    EXPECT_EQ(position, 255);
    // A table of 256 entries has no room left.
    EXPECT_FALSE(keys.masks.HasRoom());
    // The number and time pairs are missing from the head, so a full pages read fails.
    EXPECT_FALSE(ReadPages(keys, head));
}

TEST(DictionaryRecords, ExpiredEntriesAreDroppedAndTheirBitsClearedFromWords) {
    ExpiryGuard guard;
    // Rows are 0, 5000, 10 and 9000 seconds old, so with a limit of 1000 the entries of keys 22
    // and 44 expire and their numbers 1 and 3 become removed.
    g_settings.PageExpirySeconds = 1000;
    const int32_t now = CDictionaryMaskTable::CurrentTime();
    const Bytes pages =
        PagesRecord({{11, 0, now}, {22, 1, now - 5000}, {33, 2, now - 10}, {44, 3, now - 9000}});
    CDictionary words;
    Add(words, "x", Pages({0, 1, 2, 3}));
    Add(words, "y", Pages({1}));
    const Bytes wordsRecord = WordsOf(words);

    CDictionary d;
    ASSERT_TRUE(ReadPages(d, pages, true));
    ASSERT_EQ(d.masks.m_size, 2);
    EXPECT_EQ(d.masks.entries[0]->pageKey, 11u);
    EXPECT_EQ(d.masks.entries[1]->pageKey, 33u);
    EXPECT_EQ(d.masks.entries[1]->maskNumber, 2)
        << "after a removal the next pair belongs to the moved entry";
    EXPECT_EQ(d.masks.entries[1]->time, now - 10);
    EXPECT_TRUE(d.masks.removed == Pages({1, 3}));
    // Reading words after the pages strips the removed numbers: x keeps {0, 2} of {0, 1, 2, 3},
    // and y, which had only page 1, finds nothing.
    ASSERT_TRUE(ReadWords(d, wordsRecord));
    EXPECT_TRUE(Find(d, "x") == Pages({0, 2}));
    EXPECT_FALSE(Find(d, "y").Any());
    EXPECT_TRUE(d.masks.removed == Pages({1, 3})) << "removed survives ReadWords";

    // The kept key survives, and without expire nothing is dropped.
    CDictionary kept;
    // Key 22 is kept despite its age, so only key 44 goes: 3 entries remain.
    ASSERT_TRUE(ReadPages(kept, pages, true, 22));
    EXPECT_EQ(kept.masks.m_size, 3);
    CDictionary all;
    ASSERT_TRUE(ReadPages(all, pages, false));
    EXPECT_EQ(all.masks.m_size, 4);
    EXPECT_FALSE(all.masks.removed.Any());
}

// An entry exactly PageExpirySeconds old stays; one second older goes. The
// read takes its own clock, so a run that crosses a second boundary retries.
TEST(DictionaryRecords, ExpiryBoundaryOnReading) {
    ExpiryGuard guard;
    g_settings.PageExpirySeconds = 15552000;
    for (int attempt = 0; attempt < 5; ++attempt) {
        const int32_t now = CDictionaryMaskTable::CurrentTime();
        // The first entry is exactly at the limit; the second is one second past it.
        const Bytes pages = PagesRecord({{1, 0, now - 15552000}, {2, 1, now - 15552001}});
        CDictionary d;
        ASSERT_TRUE(ReadPages(d, pages, true));
        // If the read's clock differs from this one, both ages shift by a second, so the attempt
        // is retried.
        if (d.masks.now != now) continue;
        ASSERT_EQ(d.masks.m_size, 1);
        EXPECT_EQ(d.masks.entries[0]->pageKey, 1u);
        EXPECT_TRUE(d.masks.removed == Pages({1}));
        return;
    }
    FAIL() << "the clock moved during every attempt";
}

TEST(DictionaryRecords, PagesRecordFailures) {
    struct Case {
        const char* name;
        Bytes bytes;
        std::string message;
        int sizeAfter;
    };
    // sizeAfter -1 leaves the table size unchecked; the other cases give the count the table must
    // hold after the failed read.
    const Case cases[] = {
        {"version 2", PagesRecord({{1, 0, 0}}, 2), "", -1},
        {"count 257", Concat({B({1}), Le32(257), Bytes(2570, 0)}), "", 0},
        {"count -1", Concat({B({1}), Le32(0xFFFFFFFFu)}), "", 0},
        {"bad mask number",
         PagesRecord({{1, 0, 0x7FFFFFFF}, {2, 300, 0x7FFFFFFF}, {3, 1, 0x7FFFFFFF}}),
         "bad mask 300 177", 2},
        {"one byte short",
         [] {
             Bytes b = PagesRecord({{1, 0, 0}, {2, 1, 0}});
             b.pop_back();
             return b;
         }(),
         "", 2},
    };
    for (const Case& c : cases) {
        CDictionary d;
        LogWatch watch;
        EXPECT_FALSE(ReadPages(d, c.bytes)) << c.name;
        EXPECT_EQ(watch.Added(), c.message.empty() ? "" : Msg(c.message)) << c.name;
        // Only cases with a size to check compare it; the size-versus-vector check below applies
        // to all.
        if (c.sizeAfter >= 0) {
            EXPECT_EQ(d.masks.m_size, c.sizeAfter) << c.name;
        }
        EXPECT_EQ(d.masks.m_size, static_cast<int>(d.masks.entries.size())) << c.name;
        EXPECT_FALSE(d.masks.removed.Any()) << c.name << ": a bad number owns no bit";
    }
    CDictionary v0;
    // Version 0 is also accepted, and the version read is kept.
    EXPECT_TRUE(ReadPages(v0, PagesRecord({{1, 0, 0}}, 0)));
    EXPECT_EQ(v0.version, 0);
}

TEST(DictionaryRecords, SavingABadMaskNumberFailsAndSkipsIt) {
    CDictionary d;
    AddEntry(d, 1, 5, 100);
    AddEntry(d, 300, 6, 200);
    std::string out;
    LogWatch watch;
    // The entry with number 300 makes the write fail: the record still counts 2 entries and lists
    // both keys, but holds the pair of only the valid entry.
    EXPECT_FALSE(d.WritePages(&out, PageMask::Full()));
    EXPECT_EQ(watch.Added(), Msg("saving bad mask 300 59"));
    EXPECT_EQ(ToBytes(out), Concat({B({1, 2, 0, 0, 0}), Le32(5), Le32(6), Le16(1), Le32(100)}));
}

TEST(DictionaryRecords, WordsRecordFailuresLeaveOneEmptyRoot) {
    // A complete item with no child, reused where a record needs a well-formed item.
    const Bytes aItem = Concat({B({'a'}), kMinusOne, B({0, 255})});
    struct Case {
        const char* name;
        Bytes bytes;
    };
    // Each record breaks one rule: an unknown version, a child index out of range, pointing at its
    // own array or back, shared by two parents, a mask code too long, too few blocks, a huge array
    // count, or a missing terminator.
    const Case cases[] = {
        {"version 2", Concat({B({2}), Le32(1), B({0})})},
        {"child = A", Concat({B({1}), Le32(2), B({'a'}), Le32(2), B({0, 255, 0, 0})})},
        {"child below -1",
         Concat({B({1}), Le32(2), B({'a'}), Le32(0xFFFFFFFEu), B({0, 255, 0, 0})})},
        {"child points to itself", Concat({B({1}), Le32(2), B({0, 'a'}), Le32(1), B({0, 255, 0})})},
        {"child points back", Concat({B({1}), Le32(2), B({'a'}), Le32(1), B({0, 255, 0}), B({'b'}),
                                      Le32(0), B({0, 255, 0})})},
        {"two parents", Concat({B({1}), Le32(2), B({'a'}), Le32(1), B({0, 255}), B({'b'}), Le32(1),
                                B({0, 255, 0, 0})})},
        {"mask runs past 256", Concat({B({1}), Le32(1), B({'a'}), kMinusOne, B({200, 100, 0})})},
        {"fewer blocks than A", Concat({B({1}), Le32(3), aItem, B({0, 0})})},
        {"huge A", Concat({B({1}), Le32(0xFFFFFFFFu), B({0, 0, 0})})},
        {"no terminator", Concat({B({1}), Le32(1), aItem})},
    };
    for (const Case& c : cases) {
        CDictionary d;
        EXPECT_FALSE(ReadWords(d, c.bytes)) << c.name;
        // After any failure the dictionary is left with a single empty root array.
        EXPECT_EQ(d.ArrayCount(), 1) << c.name;
        EXPECT_EQ(d.Array(0).FilledCount(), 0) << c.name;
        Add(d, "ab", Pages({1}));  // usable afterwards
        EXPECT_TRUE(Find(d, "ab") == Pages({1})) << c.name;
    }
}

TEST(DictionaryRecords, BadLetterItemsAreSkippedAndReadingGoesOn) {
    struct Case {
        int letter;
        std::string message;
    };
    for (const Case& c :
         {Case{0x35, "corrupted letter 5 61"}, Case{255, "corrupted letter \xFF 56"}}) {
        // The record's root block holds the bad-letter item first, then b with page 1 and no
        // child.
        const Bytes bytes = Concat({B({1}), Le32(1), B({c.letter}), kMinusOne, B({0, 255}),
                                    B({'b'}), kMinusOne, B({1, 254, 0})});
        CDictionary d;
        LogWatch watch;
        ASSERT_TRUE(ReadWords(d, bytes));
        EXPECT_EQ(watch.Added(), Msg(c.message));
        EXPECT_TRUE(Find(d, "b") == Pages({1}));
        // Only b's bit is present in the root; the skipped item left no slot.
        EXPECT_EQ(d.Array(0).Present(), letters::LetterBit('b'));
    }
    CDictionary v0;
    // A words record of version 0 with one empty root array reads and keeps version 0.
    EXPECT_TRUE(ReadWords(v0, Concat({B({0}), Le32(1), B({0})})));
    EXPECT_EQ(v0.version, 0);
}

// Every cut of a valid record fails, and the dictionary stays usable.
TEST(DictionaryRecords, EveryCutFails) {
    CDictionary src;
    for (const char* w : {"alpha", "alps", "beta", "b", "don't", "x_y"})
        Add(src, w, Pages({1, 200}));
    AddEntry(src, 0, 1, 10);
    AddEntry(src, 1, 2, 20);
    AddEntry(src, 2, 3, 30);
    const Bytes words = WordsOf(src), pages = PagesOf(src);
    // 35 = 5 + 3 * 10 for the three entries added above.
    ASSERT_EQ(pages.size(), 35u);
    // Every strict prefix, the empty one included, must fail for both kinds of record.
    for (size_t len = 0; len < words.size(); ++len) {
        CDictionary d;
        ASSERT_FALSE(ReadWords(d, Bytes(words.begin(), words.begin() + len))) << len;
        // A failed read leaves no word to walk.
        EXPECT_EQ(CountWalk(d), 0u);
    }
    for (size_t len = 0; len < pages.size(); ++len) {
        CDictionary d;
        ASSERT_FALSE(ReadPages(d, Bytes(pages.begin(), pages.begin() + len))) << len;
    }
    CDictionary whole;
    EXPECT_TRUE(ReadWords(whole, words));
    EXPECT_TRUE(ReadPages(whole, pages));
}

// Random and mutated records never crash; whatever reads back is a tree
// whose walk ends and whose rewrite reads back again.
TEST(DictionaryRecords, RandomAndMutatedBytesAreHarmless) {
    std::mt19937 rng(2024);
    CDictionary src;
    for (int i = 0; i < 60; ++i) {
        std::string w;
        for (int k = 0, len = 1 + static_cast<int>(rng() % 6); k < len; ++k)
            w.push_back("abcde'"[rng() % 6]);
        Add(src, w, PageMask::Single(static_cast<int>(rng() % 256)));
    }
    const Bytes valid = WordsOf(src);
    for (int round = 0; round < 4000; ++round) {
        // The damage depends on the round number as well as the generator.
        const Bytes b = DamagedWordsRecord(rng, valid, round);
        CDictionary d;
        if (ReadWords(d, b)) {
            // An accepted tree's walk ends and yields no more words than there are filled slots.
            EXPECT_LE(CountWalk(d), FilledSlots(d));
            CDictionary again;
            // Whatever was accepted must write a record that reads back.
            EXPECT_TRUE(ReadWords(again, WordsOf(d)));
        } else {
            EXPECT_EQ(d.ArrayCount(), 1);
        }
        CDictionary p;
        // The same bytes are tried as a pages record, with expiry on every third round; the result
        // is ignored and only the table's invariants are checked.
        ReadPages(p, b, round % 3 == 0);
        EXPECT_EQ(p.masks.m_size, static_cast<int>(p.masks.entries.size()));
        // The table never holds more than 256 entries, whatever the bytes claim.
        EXPECT_LE(p.masks.m_size, 256);
    }
}
