// The letter table and CDictionaryLetterArray: codes, slot lookups, the
// consistency messages, and the packed slot layout against a plain 70-slot
// model.
#include "dictionary/letter_array.h"

#include <gtest/gtest.h>

#include <array>
#include <random>
#include <string>

#include "support/temp_dir.h"

using letters::LetterCode;

namespace {

std::string Msg(const std::string& text) { return "<br>" + text + "<br>"; }

}  // namespace

// Each byte maps to one code: '.' 1, ',' 2, A to Z and a to z 3 to 28, the apostrophe and 0x80 29,
// 0x81 to 0xA2 30 to 63, '_' 64, and every other byte 0; LetterBit is bit code minus 1, so code 64
// uses bit 63 and code 0 gives no bit.
TEST(LetterTable, CodesAtTheEdgesOfEachRange) {
    struct Case {
        int byte;
        int code;
    };
    const Case cases[] = {
        {'.', 1},   {',', 2},   {'A', 3},   {'a', 3},   {'B', 4},  {'Z', 28}, {'z', 28},
        {'\'', 29}, {0x80, 29}, {0x81, 30}, {0xA2, 63}, {'_', 64}, {0xA3, 0}, {0xFF, 0},
        {0x00, 0},  {' ', 0},   {'0', 0},   {'5', 0},   {'9', 0},  {'@', 0},  {'[', 0},
        {'`', 0},   {'{', 0},   {'-', 0},   {'"', 0},   {0x7F, 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(LetterCode(static_cast<uint8_t>(c.byte)), c.code) << "byte " << c.byte;
        EXPECT_EQ(letters::LetterBit(static_cast<uint8_t>(c.byte)),
                  c.code ? uint64_t{1} << (c.code - 1) : 0);
    }
}

// Only 'A' to 'Z' change, each by adding 32; high bytes such as 0xC1 stay as they are.
TEST(LetterTable, FoldCaseChangesOnlyAsciiCapitals) {
    for (int b = 0; b < 256; ++b) {
        const auto folded = letters::FoldCase(static_cast<uint8_t>(b));
        if (b >= 'A' && b <= 'Z')
            EXPECT_EQ(folded, b + 32);
        else
            EXPECT_EQ(folded, b) << b;
    }
}

// Positions -1 and kSlotCount are out of range and also give null; with nothing filled,
// NextFilledPosition returns kSlotCount, its value for no more slots.
TEST(LetterArray, FreshArrayHasNoSlot) {
    CDictionaryLetterArray array;
    LogWatch watch;
    for (int p = -1; p <= CDictionaryLetterArray::kSlotCount; ++p)
        EXPECT_EQ(array.SlotAt(p), nullptr) << p;
    for (int b = 0; b < 256; ++b)
        if (letters::IsWordCharacter(static_cast<uint8_t>(b))) {
            EXPECT_EQ(array.SlotFor(static_cast<uint8_t>(b)), nullptr);
            EXPECT_EQ(array.CheckedSlotFor(static_cast<uint8_t>(b)), nullptr);
        }
    EXPECT_EQ(watch.Added(), "");
    EXPECT_EQ(array.Present(), 0u);
    EXPECT_EQ(array.NextFilledPosition(-1), CDictionaryLetterArray::kSlotCount);
}

// SetChild on an empty slot fills it at the slot whose index is the letter code (3 for 'a'),
// storing the folded letter with no pages.
TEST(LetterArray, CapitalAndSmallShareTheSlotAndTheSmallIsStored) {
    CDictionaryLetterArray array;
    array.SetChild('A', 7);
    const CDictionaryLetter* slot = array.SlotFor('a');
    ASSERT_NE(slot, nullptr);
    EXPECT_EQ(slot, array.SlotFor('A'));
    EXPECT_EQ(slot, array.SlotAt(3));
    EXPECT_EQ(slot->letter, 'a');
    EXPECT_EQ(slot->child, 7);
    EXPECT_FALSE(slot->pages.Any());
    // Setting the child of a filled slot keeps its letter.
    array.SetChild('A', 9);
    EXPECT_EQ(array.SlotFor('a')->child, 9);
    EXPECT_EQ(array.SlotFor('a')->letter, 'a');
    EXPECT_EQ(array.Present(), 0u) << "SetChild leaves present to the caller";
}

// The slot index equals the code and the present bit is the code minus 1: '.' uses slot 1 and bit
// 0, '_' slot 64 and bit 63; NextFilledPosition gives the first filled position after the one
// passed.
TEST(LetterArray, FirstAndLastCodesUseTheirSlotsAndBits) {
    struct Case {
        uint8_t byte;
        int slot;
        int bit;
    };
    for (const Case& c :
         {Case{'.', 1, 0}, Case{'_', 64, 63}, Case{0xA2, 63, 62}, Case{0x81, 30, 29}}) {
        CDictionaryLetterArray array;
        array.SetPresentBit(c.byte);
        array.SetChild(c.byte, -1);
        EXPECT_EQ(array.Present(), uint64_t{1} << c.bit);
        ASSERT_NE(array.SlotAt(c.slot), nullptr) << int(c.byte);
        EXPECT_EQ(array.SlotAt(c.slot)->letter, c.byte);
        EXPECT_EQ(array.NextFilledPosition(-1), c.slot);
        EXPECT_EQ(array.NextFilledPosition(c.slot), CDictionaryLetterArray::kSlotCount);
    }
}

// A non-word byte makes SlotFor and ChildFor log "corrupted letter" with the byte and its value;
// SlotFor returns null and ChildFor -1, and each call logs again.
TEST(LetterArray, LookupByNonWordByteLogsAndGivesNone) {
    CDictionaryLetterArray array;
    LogWatch watch;
    EXPECT_EQ(array.SlotFor(0x35), nullptr);
    EXPECT_EQ(watch.Added(), Msg("corrupted letter 5 53 0"));
    EXPECT_EQ(array.ChildFor(0xA3), -1);
    EXPECT_EQ(watch.Added(), Msg("corrupted letter 5 53 0") + Msg("corrupted letter \xA3 163 0"));
}

// Letter 255 and non-word bytes are refused, each with its own message, and no slot is filled.
TEST(LetterArray, PlaceSlotRefusesEmptyAndNonWordLetters) {
    struct Case {
        uint8_t letter;
        std::string message;
    };
    for (const Case& c : {Case{255, "corrupted letter \xFF 56"}, Case{'5', "corrupted letter 5 61"},
                          Case{0xA3, "corrupted letter \xA3 61"}}) {
        CDictionaryLetterArray array;
        CDictionaryLetter record;
        record.letter = c.letter;
        record.child = 3;
        LogWatch watch;
        EXPECT_FALSE(array.PlaceSlot(record));
        EXPECT_EQ(watch.Added(), Msg(c.message));
        EXPECT_EQ(array.FilledCount(), 0);
    }
}

// PlaceSlot copies the whole record into the slot of its code: 0x80 replaces the apostrophe's
// letter, child and pages instead of merging, and the count stays 1.
TEST(LetterArray, PlaceSlotReplacesTheWholeSlotOfItsCode) {
    CDictionaryLetterArray array;
    CDictionaryLetter first;
    first.letter = '\'';
    first.child = 4;
    first.pages = PageMask::Single(9);
    ASSERT_TRUE(array.PlaceSlot(first));
    CDictionaryLetter second;
    second.letter = 0x80;  // same code 29
    ASSERT_TRUE(array.PlaceSlot(second));
    EXPECT_EQ(array.FilledCount(), 1);
    EXPECT_EQ(array.SlotAt(29)->letter, 0x80);
    EXPECT_EQ(array.SlotAt(29)->child, -1);
    EXPECT_FALSE(array.SlotAt(29)->pages.Any());
}

// CheckedSlotFor also compares the stored byte: with 0x80 stored, an apostrophe lookup logs
// "corrupt 160" and returns null.
TEST(LetterArray, CheckedSlotTellsTheTwoBytesOfCode29Apart) {
    CDictionaryLetterArray array;
    array.SetChild(0x80, -1);
    LogWatch watch;
    EXPECT_NE(array.CheckedSlotFor(0x80), nullptr);
    EXPECT_EQ(watch.Added(), "");
    EXPECT_EQ(array.CheckedSlotFor('\''), nullptr);
    EXPECT_EQ(watch.Added(), Msg("CDictionaryLetterArray: corrupt 160"));
    EXPECT_NE(array.SlotFor('\''), nullptr) << "the plain lookup does not compare letters";
}

// The packed layout must answer exactly like 70 inline slots whatever the
// order in which slots are filled or replaced.
TEST(LetterArray, PackedSlotsAnswerLikeSeventyInlineSlots) {
    std::mt19937 rng(1234);
    // Every byte with a nonzero code, so each step hits a real slot.
    const std::string wordBytes = [] {
        std::string s;
        for (int b = 0; b < 256; ++b)
            if (letters::IsWordCharacter(static_cast<uint8_t>(b)))
                s.push_back(static_cast<char>(b));
        return s;
    }();
    for (int round = 0; round < 200; ++round) {
        CDictionaryLetterArray array;
        // The model is indexed by code, with one inline record per possible slot.
        std::array<CDictionaryLetter, CDictionaryLetterArray::kSlotCount> model{};
        const int steps = 1 + static_cast<int>(rng() % 120);
        for (int s = 0; s < steps; ++s) {
            const auto b = static_cast<uint8_t>(wordBytes[rng() % wordBytes.size()]);
            const int code = LetterCode(b);
            if (rng() % 2) {
                // Children range over -1 to 48.
                const auto child = static_cast<int32_t>(rng() % 50) - 1;
                array.SetChild(b, child);
                // SetChild sets the letter only when the slot is empty, folding it; PlaceSlot
                // stores the byte exactly as given.
                if (model[code].IsEmpty()) model[code].letter = letters::FoldCase(b);
                model[code].child = child;
            } else {
                CDictionaryLetter record;
                record.letter = b;
                record.child = static_cast<int32_t>(rng() % 50) - 1;
                record.pages = PageMask::Single(static_cast<int>(rng() % 256));
                ASSERT_TRUE(array.PlaceSlot(record));
                model[code] = record;
            }
        }
        int filled = 0, expectNext = CDictionaryLetterArray::kSlotCount;
        // Scanning from the top down keeps expectNext at the nearest filled position above p,
        // which is what NextFilledPosition(p) must return; p = -1 checks the first filled slot and
        // then stops.
        for (int p = CDictionaryLetterArray::kSlotCount - 1; p >= -1; --p) {
            EXPECT_EQ(array.NextFilledPosition(p), expectNext) << "after " << p;
            if (p < 0) break;
            const CDictionaryLetter* slot = array.SlotAt(p);
            if (model[p].IsEmpty()) {
                EXPECT_EQ(slot, nullptr) << p;
                continue;
            }
            ++filled;
            expectNext = p;
            ASSERT_NE(slot, nullptr) << p;
            EXPECT_EQ(slot->letter, model[p].letter);
            EXPECT_EQ(slot->child, model[p].child);
            EXPECT_TRUE(slot->pages == model[p].pages);
        }
        EXPECT_EQ(array.FilledCount(), filled);
        // The block holds only the filled slots, packed, so its size is filled times the record
        // size.
        EXPECT_EQ(array.SlotBlockBytes(), filled * sizeof(CDictionaryLetter));
    }
}

// The move hands over slots and present bits and leaves the source with no slots; a move
// assignment hands them back.
TEST(LetterArray, MovingHandsOverTheSlots) {
    CDictionaryLetterArray a;
    a.SetPresentBit('q');
    a.SetChild('q', 5);
    CDictionaryLetterArray b(std::move(a));
    EXPECT_EQ(b.SlotFor('q')->child, 5);
    EXPECT_EQ(b.Present(), letters::LetterBit('q'));
    EXPECT_EQ(a.FilledCount(), 0);  // NOLINT(bugprone-use-after-move): moved-from is empty
    a = std::move(b);
    EXPECT_EQ(a.SlotFor('q')->child, 5);
}
