// One pass over a words record: its checks, its block starts and whether it
// is as WriteWords writes it (see words_record_layout.h).
#include "dictionary/words_record_layout.h"

#include "dictionary/letter_table.h"
#include "dictionary/mask_code.h"
#include "platform/le_coding.h"
#include "services/error_log.h"

namespace {

constexpr uint8_t kEmptyLetter = 255;

// The letter code an item is placed at, or 0 when reading refuses its letter
// (logged with the words CDictionaryLetterArray::PlaceSlot uses).
int PlacedCode(uint8_t letter, RefusedLetters refused) {
    const bool log = refused == RefusedLetters::kLogged;
    if (letter == kEmptyLetter) {
        if (log) LogError("corrupted letter %c %d", letter, 56);
        return 0;
    }
    const int code = letters::LetterCode(letter);
    if (code == 0 && log) LogError("corrupted letter %c %d", letter, 61);
    return code;
}

// The code of the empty mask: 255 clear numbers, then the last one.
bool IsEmptyMaskCode(const uint8_t* code, const uint8_t* end) {
    return end - code == 2 && code[0] == 255 && code[1] == 1;
}

}  // namespace

bool ScanWordsRecord(std::string_view record, WordsRecordLayout* layout, RefusedLetters refused) {
    *layout = WordsRecordLayout();
    const auto* const begin = reinterpret_cast<const uint8_t*>(record.data());
    const uint8_t* const end = begin + record.size();
    const uint8_t* p = begin;
    uint8_t version = 0;
    uint32_t arrayCount = 0;
    if (!le::GetByte(&p, end, &version) || version > kWordsRecordVersion) return false;
    if (!le::GetFixed32(&p, end, &arrayCount)) return false;
    bool asWritten = version == kWordsRecordVersion && arrayCount > 0;
    // Every block takes a byte at least: a count the bytes cannot hold fails
    // on a short read below, so neither the starts nor the claims are kept.
    const bool countFits = arrayCount <= static_cast<size_t>(end - p);
    std::vector<uint8_t> claimed;  // bytes, not bits: checked for every slot
    if (countFits) {
        layout->blockStart.reserve(arrayCount);
        claimed.assign(arrayCount, 0);
    }
    bool sharedChild = false;
    for (uint32_t index = 0; index < arrayCount; ++index) {
        if (countFits) layout->blockStart.push_back(static_cast<uint32_t>(p - begin));
        // The child of each placed code; a later item of a code replaces an
        // earlier one, as reading places slots.
        int32_t childOf[letters::kCodeCount];
        uint64_t placed = 0;
        int lastCode = 0;
        for (;;) {
            uint8_t letter = 0;
            int32_t child = 0;
            if (!le::GetByte(&p, end, &letter)) return false;
            if (letter == 0) break;
            if (!le::GetSigned32(&p, end, &child)) return false;
            if (child != -1 && (child < 0 || static_cast<uint32_t>(child) >= arrayCount ||
                                static_cast<uint32_t>(child) <= index))
                return false;
            const uint8_t* const mask = p;
            if (!SkipMaskCode(&p, end)) return false;
            const int code = PlacedCode(letter, refused);
            asWritten = asWritten && code > lastCode && !(child == -1 && IsEmptyMaskCode(mask, p));
            lastCode = code;
            if (code == 0) continue;
            childOf[code] = child;
            placed |= uint64_t{1} << (code - 1);
        }
        // No array may be the child of two slots (checked once all are read).
        for (uint64_t rest = placed; countFits && rest != 0; rest &= rest - 1) {
            const int32_t child = childOf[__builtin_ctzll(rest) + 1];
            if (child == -1) continue;
            uint8_t& claim = claimed[static_cast<size_t>(child)];
            sharedChild |= claim != 0;
            claim = 1;
        }
    }
    if (sharedChild) return false;
    layout->arrayCount = arrayCount;
    layout->arraysEnd = static_cast<uint32_t>(p - begin);
    layout->asWritten = asWritten;
    return true;
}

bool CheckWordsBlock(const uint8_t** p, const uint8_t* end, uint32_t index, uint32_t arrayCount) {
    for (;;) {
        uint8_t letter = 0;
        int32_t child = 0;
        if (!le::GetByte(p, end, &letter)) return false;
        if (letter == 0) return true;
        if (!le::GetSigned32(p, end, &child)) return false;
        if (child != -1 && (child < 0 || static_cast<uint32_t>(child) >= arrayCount ||
                            static_cast<uint32_t>(child) <= index))
            return false;
        if (!SkipMaskCode(p, end)) return false;
    }
}
