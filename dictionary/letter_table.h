// The letter table: which bytes are word characters and which letter code
// (1..64) each has. Upper and lower case share a code; the apostrophe and
// byte 0x80 share code 29. Digits are not word characters.
#pragma once

#include <cstdint>

namespace letters {

constexpr int kCodeCount = 65;  // codes 0..64; 0 = not a word character

// Letter code of byte b (0 when b is not a word character).
int LetterCode(uint8_t b);
inline bool IsWordCharacter(uint8_t b) { return LetterCode(b) > 0; }
// The 64-bit value with bit (code - 1) set, or 0 for a non-word byte.
inline uint64_t LetterBit(uint8_t b) {
    int c = LetterCode(b);
    return c > 0 ? (uint64_t{1} << (c - 1)) : 0;
}
// Plain ASCII lower-casing: only 'A'..'Z' change.
inline uint8_t FoldCase(uint8_t b) { return (b >= 'A' && b <= 'Z') ? static_cast<uint8_t>(b + 32) : b; }

}  // namespace letters
