// Compile-time checks of the letter table (letter_table.h): the code ranges
// and the two shared codes.
#include "dictionary/letter_table.h"

#include "services/public_names.h"

namespace letters {

static_assert(LetterCode('.') == 1 && LetterCode(',') == 2);
static_assert(LetterCode('A') == 3 && LetterCode('a') == 3 && LetterCode('z') == 28);
static_assert(LetterCode('\'') == 29 && LetterCode(0x80) == 29);
static_assert(LetterCode(0x81) == 30 && LetterCode(0xA2) == 63 && LetterCode(0xA3) == 0);
static_assert(LetterCode('_') == 64 && LetterBit('_') == (uint64_t{1} << 63) &&
              LetterBit('.') == 1);
static_assert(LetterCode('0') == 0 && LetterCode('9') == 0 && LetterCode(' ') == 0 &&
              LetterCode(0xFF) == 0);

constexpr int CountWordCharacters() {
    int n = 0;
    for (int b = 0; b < 256; ++b) n += IsWordCharacter(static_cast<uint8_t>(b)) ? 1 : 0;
    return n;
}
static_assert(CountWordCharacters() == 91);

// The programs tell word characters by the module's public header: it must
// name the same bytes as this table.
constexpr bool SameWordCharactersAsPublicHeader() {
    for (int b = 0; b < 256; ++b)
        if (IsWordCharacter(static_cast<uint8_t>(b)) != IsSearchWordByte(static_cast<uint8_t>(b)))
            return false;
    return true;
}
static_assert(SameWordCharactersAsPublicHeader());

}  // namespace letters
