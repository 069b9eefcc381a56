// Where each letter array's block lies in a words record, found by one pass
// over the record's bytes without building the arrays. The pass refuses
// exactly the records CDictionary::ReadWords with the full filter refuses,
// and tells whether WriteWords would write the record back byte for byte.
// The format is in docs/formats-dictionary.md. Pure: no state, any thread.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

inline constexpr uint8_t kWordsRecordVersion = 1;
// The record's head: its version byte and the count of arrays.
inline constexpr uint32_t kWordsRecordHeadBytes = 5;

struct WordsRecordLayout {
    uint32_t arrayCount = 0;
    std::vector<uint32_t> blockStart;  // offset of each array's block
    uint32_t arraysEnd = 0;            // offset just past the last block
    // Version 1, at least one array, and in every block letters with a
    // letter code each, in rising code order, none without pages and child:
    // reading the record and writing it again gives the same bytes.
    bool asWritten = false;

    // The block of array `index`: [start, end) offsets in the record.
    uint32_t BlockEnd(uint32_t index) const {
        return index + 1 < blockStart.size() ? blockStart[index + 1] : arraysEnd;
    }
};

enum class RefusedLetters { kLogged, kSilent };

// False when ReadWords would refuse the record. A letter that reading skips
// is logged as reading logs it unless `refused` is kSilent.
bool ScanWordsRecord(std::string_view record, WordsRecordLayout* layout,
                     RefusedLetters refused = RefusedLetters::kLogged);

// Steps *p over the block of array `index` of a record of arrayCount arrays
// (its items and the zero that ends it, never past end) with the checks the
// whole-record pass makes of one block alone: every item whole, its child
// none (-1) or a later array, its page-mask code well formed. False where a
// check fails.
bool CheckWordsBlock(const uint8_t** p, const uint8_t* end, uint32_t index, uint32_t arrayCount);
