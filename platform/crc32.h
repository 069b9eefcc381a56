// CRC-32 (the polynomial of zip and PNG): a change within any 32 bits of
// the bytes, a flipped bit among them, always changes it. Pure; any thread.
#pragma once

#include <cstdint>
#include <string_view>

uint32_t Crc32(std::string_view bytes);

// The bit (byte * 8 + bit, bit 0 the lowest) whose flip turns bytes into
// bytes whose CRC-32 is wanted; -1 when no single flip does. Linear in the
// length: a CRC-32 is affine in the bits of bytes of one length.
int64_t Crc32OneBitFrom(std::string_view bytes, uint32_t wanted);
