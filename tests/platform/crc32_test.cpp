// CRC-32: the known value, and the one flipped bit found back from the sum.
#include "platform/crc32.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(Crc32, KnownValue) {
    EXPECT_EQ(Crc32("123456789"), 0xCBF43926u);  // the check value of the zip CRC
    EXPECT_EQ(Crc32(""), 0u);
}

TEST(Crc32, OneFlippedBitIsFoundAndTwoAreNot) {
    const std::string text = "https://docs.example.org/library/os.path.html";
    const uint32_t sum = Crc32(text);
    EXPECT_EQ(Crc32OneBitFrom(text, sum), -1) << "nothing flipped";
    for (size_t at = 0; at < text.size(); ++at) {
        for (int bit = 0; bit < 8; ++bit) {
            std::string flipped = text;
            flipped[at] = static_cast<char>(flipped[at] ^ (1 << bit));
            EXPECT_EQ(Crc32OneBitFrom(flipped, sum), static_cast<int64_t>(at * 8 + bit));
            // A second bit flipped too: no single bit gives the sum back.
            flipped[(at + 7) % text.size()] ^= 0x10;
            if (flipped != text) {
                EXPECT_EQ(Crc32OneBitFrom(flipped, sum), -1) << at << " " << bit;
            }
        }
    }
}

}  // namespace
