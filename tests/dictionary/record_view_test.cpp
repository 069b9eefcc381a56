// The record readers decode from a byte view and never look past its end:
// reading a record from a block of exactly its bytes and from the same bytes
// followed by others must agree on every record: the same answer, the same
// arrays and slots, the same messages and the same position afterwards — for
// whole, cut, bad-letter and mutated records.
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>

#include "dictionary/dictionary.h"
#include "dictionary/mask_code.h"
#include "record_bytes.h"
#include "support/temp_dir.h"

namespace {

// What one read left behind, compared between the two views.
struct Outcome {
    // ok is the reader's return value; position is how many bytes it consumed from begin.
    bool ok = false;
    uint32_t position = 0;
    std::string messages;
    std::string state;  // the dictionary's arrays, slots and page table
    // Starts at -2 and is written only by the PageKeys read, so for the other kinds both views
    // keep -2, and for PageKeys any difference in the position the read reports shows up.
    int keyPosition = -2;

    // The defaulted comparison checks all five fields, so the two views must agree on result,
    // consumed bytes, log text, state and key position at once.
    bool operator==(const Outcome&) const = default;
};

// Flattens the version, each array's present bits and filled slots (letter, child and every word
// of its page mask) and the mask table's size and entries into one string, so two dictionaries
// compare as strings and a mismatch prints in the failure message.
std::string Dump(const CDictionary& d) {
    std::string s =
        "v" + std::to_string(d.version) + " arrays " + std::to_string(d.ArrayCount()) + ";";
    for (int i = 0; i < d.ArrayCount(); ++i) {
        const CDictionaryLetterArray& a = d.Array(i);
        s += " [" + std::to_string(a.Present()) + ":";
        for (int k = 0; k < a.FilledCount(); ++k) {
            const CDictionaryLetter& slot = a.FilledSlots()[k];
            s += " " + std::to_string(slot.letter) + "/" + std::to_string(slot.child) + "/";
            for (int w = 0; w < PageMask::kWords; ++w)
                s += std::to_string(slot.pages.Word(w)) + ",";
        }
        s += "]";
    }
    // The table's m_size is printed apart from its entries, so a count that disagrees with the
    // vector also shows as a difference.
    s += " pages " + std::to_string(d.masks.m_size) + ":";
    for (const auto& e : d.masks.entries)
        s += " " + std::to_string(e->pageKey) + "/" + std::to_string(e->maskNumber) + "/" +
             std::to_string(e->time);
    return s;
}

enum class Kind { Words, Pages, PageKeys, MaskCode };

// Reads a record of the given kind from [begin, end).
Outcome Read(Kind kind, const uint8_t* begin, const uint8_t* end) {
    Outcome out;
    // A fresh dictionary for each read, so nothing left by the other view can make the two
    // outcomes match or differ.
    CDictionary d;
    // Collects only the messages logged while it lives; they are read back through Added after the
    // read.
    LogWatch watch;
    const uint8_t* p = begin;
    switch (kind) {
        case Kind::Words:
            out.ok = d.ReadWords(&p, end, PageMask::Full());
            break;
        case Kind::Pages:
            // No expiry and no kept key, so the table read depends only on the bytes.
            out.ok = d.ReadPages(&p, end, false, kNoPageKey);
            break;
        case Kind::PageKeys:
            // Looks up key 7, which the page keys case stores at two positions.
            out.ok = d.ReadPageKeys(&p, end, 7, &out.keyPosition);
            break;
        case Kind::MaskCode: {
            PageMask m;
            out.ok = ReadMaskCode(&p, end, PageMask::Full(), &m);
            // A mask code leaves the dictionary untouched, so its decoded words stand as the state
            // in place of Dump.
            for (int w = 0; w < PageMask::kWords; ++w) out.state += std::to_string(m.Word(w)) + ",";
            break;
        }
    }
    // The reader advances p; the distance from begin is how far it consumed, which must match
    // between the views even when the read fails.
    out.position = static_cast<uint32_t>(p - begin);
    out.messages = watch.Added();
    if (kind != Kind::MaskCode) out.state = Dump(d);
    return out;
}

// From a block of exactly the record's bytes (a read past them is caught by
// the sanitizers).
Outcome ReadExact(Kind kind, const Bytes& b) {
    const std::vector<uint8_t> exact(b);
    return Read(kind, exact.data(), exact.data() + exact.size());
}

// From the same bytes followed by more, which the view leaves out.
Outcome ReadLonger(Kind kind, const Bytes& b) {
    Bytes longer = b;
    // Three hundred filler bytes cycling 0 to 6 follow the record, so a reader that looked beyond
    // end would find bytes there and could read differently from the exact block.
    for (int i = 0; i < 300; ++i) longer.push_back(static_cast<uint8_t>(i % 7));
    // The view ends at the record's own size, leaving the filler outside it.
    return Read(kind, longer.data(), longer.data() + b.size());
}

void ExpectSameOnEveryCut(Kind kind, const Bytes& record, const char* name) {
    // Runs from the empty view up to the whole record inclusive, so the complete record is
    // compared too.
    for (size_t len = 0; len <= record.size(); ++len) {
        const Bytes cut(record.begin(), record.begin() + static_cast<std::ptrdiff_t>(len));
        const Outcome exact = ReadExact(kind, cut), longer = ReadLonger(kind, cut);
        // EXPECT rather than ASSERT, so every disagreeing cut is reported with both outcomes.
        EXPECT_TRUE(exact == longer)
            << name << " cut at " << len << "\nexact:  " << exact.ok << " @" << exact.position
            << " " << exact.messages << " " << exact.state << "\nlonger: " << longer.ok << " @"
            << longer.position << " " << longer.messages << " " << longer.state;
    }
}

Bytes WordsOf(CDictionary& d) {
    std::string out;
    d.WriteWords(&out, PageMask::Full());
    return ToBytes(out);
}

// 0xFFFFFFFF written little-endian; the four-byte child field of an item that has no child array.
const Bytes kMinusOne = Le32(0xFFFFFFFFu);

}  // namespace

TEST(DictionaryRecordView, ExactAndLongerViewsAgreeOnEveryCut) {
    CDictionary src;
    const char* words[] = {"alpha", "alps", "beta", "b", "don't", "x_y", "zeta", "zed"};
    for (int i = 0; i < 8; ++i) {
        // Every third word (i = 0, 3, 6) gets the full mask; the others get the single page i *
        // 30, e.g. 60 for "beta" and 210 for "zed".
        PageMask m = PageMask::Single(i * 30);
        if (i % 3 == 0) m = PageMask::Full();
        ASSERT_TRUE(src.AddWord(m, words[i], static_cast<int>(std::strlen(words[i]))));
    }
    struct Case {
        const char* name;
        Kind kind;
        Bytes bytes;
    };
    // Besides the written record, hand-made records cover bad letters, disorder and repeats, a
    // child pointing back, a shared child and a huge array count; each is then compared at every
    // cut.
    const Case cases[] = {
        {"words record", Kind::Words, WordsOf(src)},
        {"bad letters skipped (56, 61)", Kind::Words,
         Concat({B({1}), Le32(2), B({255}), kMinusOne, B({0, 255}), B({0x35}), kMinusOne,
                 B({0, 255}), B({'b'}), Le32(1), B({1, 254, 0}), B({'c'}), kMinusOne,
                 B({255, 1, 0})})},
        {"letters out of order and repeated", Kind::Words,
         Concat({B({1}), Le32(1), B({'z'}), kMinusOne, B({3, 252}), B({'a'}), kMinusOne,
                 B({0, 255}), B({'z'}), kMinusOne, B({9, 246, 0})})},
        {"child points back", Kind::Words,
         Concat({B({1}), Le32(2), B({'a'}), Le32(1), B({0, 255, 0}), B({'b'}), Le32(0),
                 B({0, 255, 0})})},
        {"two parents", Kind::Words,
         Concat({B({1}), Le32(2), B({'a'}), Le32(1), B({0, 255}), B({'b'}), Le32(1),
                 B({0, 255, 0, 0})})},
        {"huge A", Kind::Words, Concat({B({1}), Le32(0xFFFFFFFFu), B({0, 0, 0})})},
        {"pages record", Kind::Pages,
         Concat({B({1}), Le32(3), Le32(5), Le32(7), Le32(9), Le16(0), Le32(10), Le16(1), Le32(20),
                 Le16(2), Le32(30)})},
        {"pages record with a bad mask number", Kind::Pages,
         Concat({B({1}), Le32(2), Le32(5), Le32(7), Le16(0), Le32(10), Le16(300), Le32(20)})},
        {"page keys", Kind::PageKeys,
         Concat({B({1}), Le32(3), Le32(7), Le32(8), Le32(7), Le16(0), Le32(1)})},
        {"mask code", Kind::MaskCode, B({0, 0, 3, 255, 240})},
        {"mask code running past 255", Kind::MaskCode, B({200, 100, 0})},
    };
    for (const Case& c : cases) ExpectSameOnEveryCut(c.kind, c.bytes, c.name);
}

TEST(DictionaryRecordView, ExactAndLongerViewsAgreeOnMutatedRecords) {
    // A fixed seed keeps the mutated records the same on every run.
    std::mt19937 rng(77);
    CDictionary src;
    for (int i = 0; i < 40; ++i) {
        std::string w;
        // Words of one to five characters drawn from a, b, c, apostrophe and underscore.
        for (int k = 0, len = 1 + static_cast<int>(rng() % 5); k < len; ++k)
            w.push_back("abc'_"[rng() % 5]);
        ASSERT_TRUE(src.AddWord(PageMask::Single(static_cast<int>(rng() % 256)), w.data(),
                                static_cast<int>(w.size())));
    }
    const Bytes valid = WordsOf(src);
    for (int round = 0; round < 1500; ++round) {
        Bytes b = valid;
        // One to three random positions get a random byte; a position may be hit twice.
        for (int k = 0, flips = 1 + static_cast<int>(rng() % 3); k < flips; ++k)
            b[rng() % b.size()] = static_cast<uint8_t>(rng());
        const Outcome exact = ReadExact(Kind::Words, b), longer = ReadLonger(Kind::Words, b);
        // ASSERT stops at the first round whose views disagree, printing both states.
        ASSERT_TRUE(exact == longer) << "round " << round << "\n"
                                     << exact.state << "\n"
                                     << longer.state;
    }
}
