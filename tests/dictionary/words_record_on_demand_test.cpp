// A dictionary read on demand (ReadWordsRecord: arrays parsed when first
// used, untouched blocks copied as they stand) against one read whole
// (ReadWords): for sound, odd, cut and damaged records, the same records
// refused, the same messages, the same words found and walked, and the same
// bytes written back, with and without a page's words added, a page left out
// while reading or pages removed before writing.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "dictionary/dictionary.h"
#include "record_bytes.h"
#include "services/error_log.h"

namespace {

// What is done to a dictionary after reading it, the same both ways.
struct Use {
    PageMask readFilter = PageMask::Full();
    std::vector<std::string> added;  // added with page `addedPage`
    int addedPage = 0;
    int removedBeforeWrite = -1;  // a mask number joining masks.removed, or -1
    std::vector<std::string> probes;
};

struct Outcome {
    bool read = false;
    std::string log;
    std::vector<std::string> found;  // per probe, the mask's words
    std::string walk;                // every word with its mask, in walk order
    std::string written;
};

std::string MaskText(const PageMask& m) {
    std::string s;
    for (int w = 0; w < PageMask::kWords; ++w) s += std::to_string(m.Word(w)) + ",";
    return s;
}

Outcome Run(const Bytes& record, const Use& use, bool onDemand) {
    Outcome out;
    CDictionary dictionary;
    out.log = Logged([&] {
        if (onDemand) {
            out.read = dictionary.ReadWordsRecord(std::string(record.begin(), record.end()),
                                                  use.readFilter);
        } else {
            out.read = ReadView(record, [&](const uint8_t** p, const uint8_t* end) {
                return dictionary.ReadWords(p, end, use.readFilter);
            });
        }
        for (const std::string& w : use.added)
            dictionary.AddWord(PageMask::Single(use.addedPage), w.data(),
                               static_cast<int>(w.size()));
        if (use.removedBeforeWrite >= 0) dictionary.masks.removed.Set(use.removedBeforeWrite);
        dictionary.WriteWords(&out.written, PageMask::Full());
        for (const std::string& w : use.probes)
            out.found.push_back(MaskText(
                dictionary.FindWord(PageMask::Full(), w.data(), static_cast<int>(w.size()))));
        CDictionaryWordIterator walk;
        std::string word;
        for (PageMask m = walk.Start(dictionary, PageMask::Full(), word); m.Any();
             m = walk.Next(word))
            out.walk += word + "=" + MaskText(m) + ";";
    });
    return out;
}

void ExpectSame(const Bytes& record, const Use& use, const std::string& what) {
    const Outcome whole = Run(record, use, false);
    const Outcome onDemand = Run(record, use, true);
    ASSERT_EQ(onDemand.read, whole.read) << what;
    ASSERT_EQ(onDemand.log, whole.log) << what;
    ASSERT_EQ(onDemand.found, whole.found) << what;
    ASSERT_EQ(onDemand.walk, whole.walk) << what;
    ASSERT_EQ(ToBytes(onDemand.written), ToBytes(whole.written)) << what;
}

std::string SoundRecord(std::mt19937& rng, int wordCount, std::vector<std::string>* words) {
    CDictionary source;
    *words = RandomWords(rng, wordCount, "abcdeAB'_.,\x81");
    for (const std::string& w : *words)
        source.AddWord(PageMask::Single(static_cast<int>(rng() % 200)), w.data(),
                       static_cast<int>(w.size()));
    std::string record;
    source.WriteWords(&record, PageMask::Full());
    return record;
}

// The ways the tests use a record they read: as it is, with a page's words
// added (old words, new words, longer and shorter words), with a page left
// out while reading, and with a page removed before writing.
std::vector<Use> Uses(std::mt19937& rng, const std::vector<std::string>& words) {
    std::vector<std::string> added = RandomWords(rng, 30, "abcdefAB'_");
    for (size_t i = 0; i < words.size(); i += 3) added.push_back(words[i]);
    for (size_t i = 1; i < words.size(); i += 5) added.push_back(words[i] + "x");
    std::vector<std::string> probes = added;
    probes.insert(probes.end(), words.begin(), words.end());
    probes.push_back("");
    Use asIs;
    asIs.probes = probes;
    Use adding = asIs;
    adding.added = added;
    adding.addedPage = 201;
    Use leavingOut = adding;
    leavingOut.readFilter =
        AndNot(PageMask::Full(), PageMask::Single(static_cast<int>(rng() % 200)));
    Use removing = adding;
    removing.removedBeforeWrite = static_cast<int>(rng() % 200);
    return {asIs, adding, leavingOut, removing};
}

}  // namespace

TEST(WordsRecordOnDemand, SoundRecordsWriteBackTheSameBytes) {
    std::mt19937 rng(11);
    for (int round = 0; round < 30; ++round) {
        std::vector<std::string> words;
        const std::string record = SoundRecord(rng, 3 + round * 12, &words);
        // Untouched, the record comes back as it was read.
        CDictionary dictionary;
        ASSERT_TRUE(dictionary.ReadWordsRecord(record, PageMask::Full()));
        std::string written;
        dictionary.WriteWords(&written, PageMask::Full());
        ASSERT_EQ(ToBytes(written), ToBytes(record)) << "round " << round;
        int use = 0;
        for (const Use& u : Uses(rng, words))
            ExpectSame(ToBytes(record), u,
                       "round " + std::to_string(round) + " use " + std::to_string(use++));
    }
}

TEST(WordsRecordOnDemand, OddCutAndDamagedRecordsActAsReadWhole) {
    const Bytes none = Le32(0xFFFFFFFF);
    struct Case {
        const char* name;
        Bytes bytes;
    } cases[] = {
        {"empty", {}},
        {"no arrays", Concat({B({1}), Le32(0)})},
        {"version 0", Concat({B({0}), Le32(1), B({'a'}), none, B({0, 0xFF}), B({0})})},
        {"later item of a code wins", Concat({B({1}), Le32(1), B({'a'}), none, B({0, 0xFF}),
                                              B({'A'}), none, B({1, 0xFE}), B({0})})},
        {"letters out of order", Concat({B({1}), Le32(1), B({'b'}), none, B({0, 0xFF}), B({'a'}),
                                         none, B({1, 0xFE}), B({0})})},
        {"a letter without pages or child",
         Concat({B({1}), Le32(1), B({'a'}), none, B({0xFF, 0x01}), B({'b'}), none, B({1, 0xFE}),
                 B({0})})},
        {"a longer word's letter without pages or child",
         Concat({B({1}), Le32(2), B({'q'}), Le32(1), B({1, 0xFE}), B({0}), B({'z'}), none,
                 B({0xFF, 0x01}), B({0})})},
        {"refused letters", Concat({B({1}), Le32(1), B({0xFF}), none, B({0, 0xFF}), B({'1'}), none,
                                    B({0, 0xFF}), B({'b'}), none, B({2, 0xFD}), B({0})})},
        {"two parents of one child",
         Concat({B({1}), Le32(2), B({'a'}), Le32(1), B({0, 0xFF}), B({'b'}), Le32(1), B({0, 0xFF}),
                 B({0}), B({'a'}), none, B({0, 0xFF}), B({0})})},
        {"bytes after the arrays",
         Concat({B({1}), Le32(1), B({'a'}), none, B({0, 0xFF}), B({0}), B({7, 7, 7})})},
    };
    std::mt19937 rng(5);
    std::vector<std::string> words = {"a", "b", "ab", "ba"};
    for (const Case& c : cases) {
        int use = 0;
        for (const Use& u : Uses(rng, words))
            ExpectSame(c.bytes, u, std::string(c.name) + " use " + std::to_string(use++));
    }

    const std::string valid = SoundRecord(rng, 60, &words);
    const Bytes whole = ToBytes(valid);
    const std::vector<Use> uses = Uses(rng, words);
    for (size_t length = 0; length < whole.size(); length += 7)
        ExpectSame(Bytes(whole.begin(), whole.begin() + static_cast<long>(length)), uses[1],
                   "cut at " + std::to_string(length));
    for (int round = 0; round < 2000; ++round)
        ExpectSame(DamagedWordsRecord(rng, whole, round), uses[static_cast<size_t>(round) % 4],
                   "damaged, round " + std::to_string(round));
}
