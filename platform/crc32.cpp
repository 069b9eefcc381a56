// CRC-32, bit by bit (see crc32.h): the files it guards are small.
#include "platform/crc32.h"

namespace {

constexpr uint32_t kPolynomial = 0xEDB88320u;

// The register after one more byte.
uint32_t Step(uint32_t crc, unsigned char byte) {
    crc ^= byte;
    for (int bit = 0; bit < 8; ++bit) crc = (crc >> 1) ^ (kPolynomial & (0u - (crc & 1u)));
    return crc;
}

}  // namespace

uint32_t Crc32(std::string_view bytes) {
    uint32_t crc = 0xFFFFFFFFu;
    for (char c : bytes) crc = Step(crc, static_cast<unsigned char>(c));
    return ~crc;
}

int64_t Crc32OneBitFrom(std::string_view bytes, uint32_t wanted) {
    // Flipping one bit changes the CRC by what that bit alone gives from a
    // zero register, carried through the bytes after it as zeros.
    const uint32_t change = Crc32(bytes) ^ wanted;
    if (change == 0) return -1;
    uint32_t carried[8];
    for (int bit = 0; bit < 8; ++bit) carried[bit] = Step(0, static_cast<unsigned char>(1u << bit));
    for (size_t at = bytes.size(); at-- > 0;) {
        for (int bit = 0; bit < 8; ++bit) {
            if (carried[bit] == change)
                return static_cast<int64_t>(at * 8 + static_cast<size_t>(bit));
            carried[bit] = Step(carried[bit], 0);
        }
    }
    return -1;
}
