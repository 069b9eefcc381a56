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
