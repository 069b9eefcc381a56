#include "dictionary/letter_table.h"

#include <array>

namespace letters {
namespace {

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

constexpr std::array<uint8_t, 256> kTable = BuildTable();
static_assert(kTable[0xA2] == 63 && kTable[0xA3] == 0 && kTable[0x81] == 30);

}  // namespace

int LetterCode(uint8_t b) { return kTable[b]; }

}  // namespace letters
