// The words record looked up in place: for sound, cut, random and mutated
// records, CWordsIndex refuses exactly the records ReadWords refuses, logs
// the same messages, and finds every word (and every near miss) with the
// pages the dictionary read from the same bytes finds.
#include "dictionary/words_index.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "dictionary/dictionary.h"
#include "dictionary/words_record_layout.h"
#include "record_bytes.h"
#include "services/error_log.h"

namespace {

// The record's bytes as a store gives them to an index that dropped them;
// counts the reads.
class StoredBytes final : public IWordsRecordBytes {
  public:
    explicit StoredBytes(const Bytes& b) : m_bytes(b) {}
    bool Read(uint32_t offset, uint8_t* data, size_t size) const override {
        ++reads;
        if (offset > m_bytes.size() || size > m_bytes.size() - offset) return false;
        std::copy_n(m_bytes.begin() + offset, size, data);
        return true;
    }
    mutable int reads = 0;

  private:
    const Bytes& m_bytes;
};

// Reads b both ways, and once more through an index that let go of the
// record's bytes, and compares their answers for every word of probes.
void ExpectSameAnswers(const Bytes& b, const std::vector<std::string>& probes,
                       const PageMask& filter, const std::string& what) {
    CDictionary dictionary;
    bool read = false;
    const std::string dictionaryLog = Logged([&] {
        read = ReadView(b, [&](const uint8_t** p, const uint8_t* end) {
            return dictionary.ReadWords(p, end, PageMask::Full());
        });
    });
    CWordsIndex index;
    bool built = false;
    const std::string indexLog =
        Logged([&] { built = index.Build(std::string(b.begin(), b.end())); });
    ASSERT_EQ(built, read) << what;
    ASSERT_EQ(indexLog, dictionaryLog) << what;
    CWordsIndex compact;
    Logged([&] { compact.Build(std::string(b.begin(), b.end())); });
    compact.DropRecord();
    const StoredBytes stored(b);
    for (const std::string& word : probes) {
        const int length = static_cast<int>(word.size());
        PageMask expected;
        PageMask found;
        PageMask foundStored;
        const std::string expectedLog =
            Logged([&] { expected = dictionary.FindWord(filter, word.data(), length); });
        const std::string foundLog =
            Logged([&] { found = index.FindWord(filter, word.data(), length); });
        const std::string storedLog =
            Logged([&] { foundStored = compact.FindWord(filter, word.data(), length, &stored); });
        ASSERT_TRUE(found == expected) << what << " word " << word;
        ASSERT_EQ(foundLog, expectedLog) << what << " word " << word;
        ASSERT_TRUE(foundStored == expected) << what << " word " << word << " (record dropped)";
        ASSERT_EQ(storedLog, expectedLog) << what << " word " << word << " (record dropped)";
        ASSERT_FALSE(compact.FindWord(filter, word.data(), length).Any())
            << "without the stored bytes nothing is found";
    }
    // Indexes given the places of the checked one, with the record's bytes
    // and without them, answer as the dictionary too.
    const WordsPlaces places = index.Places();
    if (built && places.blockCount > 0) {
        const auto size = static_cast<uint32_t>(b.size());
        CWordsIndex placed, placedWithBytes;
        ASSERT_TRUE(placed.TakePlaces(places, size)) << what;
        ASSERT_TRUE(placedWithBytes.TakePlaces(places, size, std::string(b.begin(), b.end())))
            << what;
        EXPECT_TRUE(placed.KnowsOnlyPlaces() && placedWithBytes.HoldsRecord()) << what;
        EXPECT_TRUE(placed.Places() == places) << what;
        for (const std::string& word : probes) {
            const int length = static_cast<int>(word.size());
            PageMask expected;
            const std::string expectedLog =
                Logged([&] { expected = dictionary.FindWord(filter, word.data(), length); });
            for (const CWordsIndex* i : {&placed, &placedWithBytes}) {
                PageMask found;
                const std::string log =
                    Logged([&] { found = i->FindWord(filter, word.data(), length, &stored); });
                ASSERT_TRUE(found == expected) << what << " word " << word << " (places)";
                ASSERT_EQ(log, expectedLog) << what << " word " << word << " (places)";
            }
        }
    }
    if (built && b.size() > 64) {  // smaller records live inside the string itself
        EXPECT_LT(compact.HeldBytes(), index.HeldBytes()) << what;
    }
}

}  // namespace

TEST(WordsIndex, FindsWhatTheDictionaryFindsInSoundRecords) {
    std::mt19937 rng(7);
    for (int round = 0; round < 40; ++round) {
        CDictionary source;
        const std::vector<std::string> words = RandomWords(rng, 5 + round * 10, "abcdeAB'_.");
        for (const std::string& w : words)
            source.AddWord(PageMask::Single(static_cast<int>(rng() % 256)), w.data(),
                           static_cast<int>(w.size()));
        std::string record;
        source.WriteWords(&record, PageMask::Full());
        std::vector<std::string> probes = words;
        for (const std::string& w : RandomWords(rng, 40, "abcdefAB'_.,")) probes.push_back(w);
        probes.push_back("");
        PageMask someRange;
        for (int n = 0; n < 256; n += 3) someRange.Set(n);
        ExpectSameAnswers(ToBytes(record), probes, PageMask::Full(), "sound");
        ExpectSameAnswers(ToBytes(record), probes, someRange, "sound, filtered");
    }
}

TEST(WordsIndex, RefusesAndAnswersAsTheDictionaryOnDamagedRecords) {
    std::mt19937 rng(2024);
    CDictionary source;
    const std::vector<std::string> words = RandomWords(rng, 60, "abcde'");
    for (const std::string& w : words)
        source.AddWord(PageMask::Single(static_cast<int>(rng() % 256)), w.data(),
                       static_cast<int>(w.size()));
    std::string valid;
    source.WriteWords(&valid, PageMask::Full());
    const Bytes whole = ToBytes(valid);
    for (size_t length = 0; length < whole.size(); ++length)
        ExpectSameAnswers(Bytes(whole.begin(), whole.begin() + static_cast<long>(length)), words,
                          PageMask::Full(), "cut at " + std::to_string(length));
    for (int round = 0; round < 3000; ++round) {
        const Bytes b = DamagedWordsRecord(rng, whole, round);
        ExpectSameAnswers(b, words, PageMask::Full(), "round " + std::to_string(round));
    }
}

// Hand-made records for the rules a writer never produces: two items of one
// letter code in a block (the later one counts), a stored upper-case letter,
// refused letters, and two slots naming one child.
TEST(WordsIndex, OddButReadableBlocksAnswerAsTheDictionary) {
    const Bytes none = Le32(0xFFFFFFFF);
    const std::vector<std::string> probes = {"a", "b", "ab", "aa", "A", "B", "ba"};
    struct Case {
        const char* name;
        Bytes bytes;
    } cases[] = {
        {"later item of a code wins", Concat({B({1}), Le32(1), B({'a'}), none, B({0, 0xFF}),
                                              B({'A'}), none, B({1, 0xFE}), B({0})})},
        {"upper-case stored letter",
         Concat({B({1}), Le32(1), B({'B'}), none, B({0, 0xFF}), B({0})})},
        {"refused letters are skipped",
         Concat({B({1}), Le32(1), B({0xFF}), none, B({0, 0xFF}), B({'1'}), none, B({0, 0xFF}),
                 B({'b'}), none, B({2, 0xFD}), B({0})})},
        {"two parents of one child",
         Concat({B({1}), Le32(2), B({'a'}), Le32(1), B({0, 0xFF}), B({'b'}), Le32(1), B({0, 0xFF}),
                 B({0}), B({'a'}), none, B({0, 0xFF}), B({0})})},
        {"child path", Concat({B({1}), Le32(2), B({'a'}), Le32(1), B({0xFF, 0x01}), B({0}),
                               B({'b'}), none, B({5, 0xFA}), B({0})})},
    };
    for (const Case& c : cases) ExpectSameAnswers(c.bytes, probes, PageMask::Full(), c.name);
}

// The block starts WriteWords notes are those a scan of the written record
// finds, for a dictionary built word by word and for one read on demand
// (blocks copied as they stand) with a page's words added; and an index that
// adopts them answers as one built by checking the record.
TEST(WordsIndex, TheWritersBlockStartsAreWhatTheScanFinds) {
    std::mt19937 rng(11);
    for (int round = 0; round < 20; ++round) {
        CDictionary built;
        const std::vector<std::string> words = RandomWords(rng, 5 + round * 20, "abcdeAB'_.");
        for (const std::string& w : words)
            built.AddWord(PageMask::Single(static_cast<int>(rng() % 256)), w.data(),
                          static_cast<int>(w.size()));
        std::string first;
        built.WriteWords(&first, PageMask::Full());
        CDictionary onDemand;
        ASSERT_TRUE(onDemand.ReadWordsRecord(first, PageMask::Full()));
        const std::vector<std::string> added = RandomWords(rng, 6, "abcdefAB");
        for (const std::string& w : added)
            onDemand.AddWord(PageMask::Single(7), w.data(), static_cast<int>(w.size()));
        for (const CDictionary* dictionary : {&built, &onDemand}) {
            std::string record = "prefix";  // the starts count from the record's own start
            std::vector<uint32_t> blockStart;
            dictionary->WriteWords(&record, PageMask::Full(), &blockStart);
            record.erase(0, 6);
            WordsRecordLayout layout;
            ASSERT_TRUE(ScanWordsRecord(record, &layout));
            EXPECT_EQ(blockStart, layout.blockStart) << "round " << round;
            CWordsIndex adopted, checked;
            adopted.Adopt(record, blockStart);
            ASSERT_TRUE(checked.Build(record));
            std::vector<std::string> probes = words;
            probes.insert(probes.end(), added.begin(), added.end());
            for (const std::string& w : RandomWords(rng, 20, "abcdefAB'_.,")) probes.push_back(w);
            for (const std::string& w : probes) {
                const int length = static_cast<int>(w.size());
                EXPECT_TRUE(adopted.FindWord(PageMask::Full(), w.data(), length) ==
                            checked.FindWord(PageMask::Full(), w.data(), length))
                    << w;
            }
        }
    }
}

// Places that cannot be a sound record's are refused, and an index given
// them finds nothing.
TEST(WordsIndex, ImplausiblePlacesAreRefused) {
    CDictionary source;
    std::mt19937 rng(5);
    for (const std::string& w : RandomWords(rng, 400, "abcdef"))
        source.AddWord(PageMask::Single(3), w.data(), static_cast<int>(w.size()));
    std::string record;
    source.WriteWords(&record, PageMask::Full());
    CWordsIndex checked;
    ASSERT_TRUE(checked.Build(record));
    const WordsPlaces sound = checked.Places();
    ASSERT_GT(sound.strideStart.size(), 2u);
    const auto size = static_cast<uint32_t>(record.size());
    struct Case {
        const char* name;
        void (*change)(WordsPlaces&, uint32_t&);
    } cases[] = {
        {"no blocks", [](WordsPlaces& p, uint32_t&) { p = WordsPlaces(); }},
        {"a run's start missing", [](WordsPlaces& p, uint32_t&) { p.strideStart.pop_back(); }},
        {"a run too many", [](WordsPlaces& p, uint32_t&) { p.blockCount += WordsPlaces::kStride; }},
        {"starts not rising",
         [](WordsPlaces& p, uint32_t&) { p.strideStart[2] = p.strideStart[1]; }},
        {"first start not after the head", [](WordsPlaces& p, uint32_t&) { p.strideStart[0] = 4; }},
        {"last start past the arrays' end",
         [](WordsPlaces& p, uint32_t&) { p.arraysEnd = p.strideStart.back(); }},
        {"arrays end past the record", [](WordsPlaces&, uint32_t& s) { s = s - 1; }},
    };
    for (const Case& c : cases) {
        WordsPlaces places = sound;
        uint32_t recordSize = size;
        c.change(places, recordSize);
        EXPECT_FALSE(PlausibleWordsPlaces(places, recordSize)) << c.name;
        CWordsIndex index;
        EXPECT_FALSE(index.TakePlaces(places, recordSize, {})) << c.name;
        EXPECT_FALSE(index.FindWord(PageMask::Full(), "abc", 3).Any()) << c.name;
    }
    CWordsIndex index;
    EXPECT_FALSE(index.TakePlaces(sound, size, record.substr(1))) << "bytes of another length";
    EXPECT_TRUE(index.TakePlaces(sound, size, record));
}

// A record changed after its places were saved: every block a lookup steps
// over or into is checked, so a block that fails the checks finds nothing
// (with the dictionary's message), and no lookup reads outside the record.
// A change the checks cannot see (a letter or a page number within a well-
// formed block) is beyond any check short of the record's own bytes.
TEST(WordsIndex, PlacesLookupsCheckTheBlocksTheyWalk) {
    CDictionary source;
    std::mt19937 rng(9);
    const std::vector<std::string> words = RandomWords(rng, 300, "abcdef");
    for (const std::string& w : words)
        source.AddWord(PageMask::Single(static_cast<int>(rng() % 256)), w.data(),
                       static_cast<int>(w.size()));
    std::string record;
    source.WriteWords(&record, PageMask::Full());
    CWordsIndex checked;
    ASSERT_TRUE(checked.Build(record));
    const WordsPlaces places = checked.Places();
    // The root's first item's child, made to point back at the root.
    std::string backwards = record;
    backwards.replace(kWordsRecordHeadBytes + 1, 4, std::string(4, '\0'));
    // The root's first item's mask code, made to run past 256 numbers.
    std::string longMask = record;
    longMask.replace(kWordsRecordHeadBytes + 5, 2, "\xFE\xFE");
    for (const std::string* damaged : {&backwards, &longMask}) {
        const Bytes bytes = ToBytes(*damaged);
        const StoredBytes stored(bytes);
        CWordsIndex placed;
        ASSERT_TRUE(placed.TakePlaces(places, static_cast<uint32_t>(damaged->size())));
        int refused = 0;
        for (const std::string& w : words) {
            PageMask found;
            const std::string log = Logged([&] {
                found = placed.FindWord(PageMask::Full(), w.data(), static_cast<int>(w.size()),
                                        &stored);
            });
            if (log.find("corrupt 161") == std::string::npos) continue;
            EXPECT_FALSE(found.Any()) << w;
            ++refused;
        }
        // Every word walks through the root.
        EXPECT_EQ(refused, static_cast<int>(words.size()));
    }
}
