// The letter table: which bytes are word characters and which letter code
// (1..64) each has. Upper and lower case share a code; the apostrophe and
// byte 0x80 share code 29. Digits are not word characters. Read-only; safe
// for concurrent use.
#pragma once

#include <array>
#include <cstdint>

namespace letters {

constexpr int kCodeCount = 65;  // codes 0..64; 0 = not a word character

namespace detail {
constexpr std::array<uint8_t, 256> BuildTable() {
    std::array<uint8_t, 256> t{};
    t['.'] = 1;
    t[','] = 2;
    for (int c = 'A'; c <= 'Z'; ++c) t[c] = static_cast<uint8_t>(3 + (c - 'A'));
    for (int c = 'a'; c <= 'z'; ++c) t[c] = static_cast<uint8_t>(3 + (c - 'a'));
    t['\''] = 29;
    t[0x80] = 29;
    for (int c = 0x81; c <= 0xA2; ++c) t[c] = static_cast<uint8_t>(c - 99);
    t['_'] = 64;
    return t;
}
inline constexpr std::array<uint8_t, 256> kTable = BuildTable();
}  // namespace detail

// Letter code of byte b (0 when b is not a word character).
constexpr int LetterCode(uint8_t b) { return detail::kTable[b]; }
constexpr bool IsWordCharacter(uint8_t b) { return LetterCode(b) > 0; }
// The 64-bit value with bit (code - 1) set, or 0 for a non-word byte.
constexpr uint64_t LetterBit(uint8_t b) {
    int c = LetterCode(b);
    return c > 0 ? (uint64_t{1} << (c - 1)) : 0;
}
// Plain ASCII lower-casing: only 'A'..'Z' change.
constexpr uint8_t FoldCase(uint8_t b) {
    return (b >= 'A' && b <= 'Z') ? static_cast<uint8_t>(b + 32) : b;
}

}  // namespace letters
