// GUIDs to and from their registry text form.
#include "platform/com/guid_text.h"

#include <cstdio>

namespace {

// Returns the digit's value 0 to 15 for either case, or -1 for any other character.
int HexDigitValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

// Reads count hexadecimal digits at text[at]; false on a non-digit.
bool ReadHex(std::string_view text, size_t at, size_t count, uint32_t* value) {
    // Each digit shifts in four bits, so 8 digits fill a uint32_t exactly.
    uint32_t v = 0;
    for (size_t i = 0; i < count; ++i) {
        const int digit = HexDigitValue(text[at + i]);
        if (digit < 0) return false;
        v = (v << 4) | static_cast<uint32_t>(digit);
    }
    *value = v;
    return true;
}

}  // namespace

std::string GuidToRegistryText(const GUID& guid) {
    char text[kGuidTextLength + 1];
    // Fixed widths always give 38 characters, which fit the buffer with the terminator.
    std::snprintf(text, sizeof text, "{%08X-%04X-%04X-%02X%02X-%02X%02X%02X%02X%02X%02X}",
                  static_cast<unsigned>(guid.Data1), static_cast<unsigned>(guid.Data2),
                  static_cast<unsigned>(guid.Data3), guid.Data4[0], guid.Data4[1], guid.Data4[2],
                  guid.Data4[3], guid.Data4[4], guid.Data4[5], guid.Data4[6], guid.Data4[7]);
    return text;
}

bool GuidFromRegistryText(std::string_view text, GUID* guid) {
    // Checking the length first makes the fixed indexes below, up to 37, safe to read.
    if (text.size() != kGuidTextLength || text.front() != '{' || text.back() != '}') return false;
    // Hyphens at 9, 14, 19 and 24 split the digits into groups of eight, four, four, four and
    // twelve.
    if (text[9] != '-' || text[14] != '-' || text[19] != '-' || text[24] != '-') return false;
    // Parsing into a local keeps *guid untouched when a later field fails.
    GUID read{};
    uint32_t value = 0;
    if (!ReadHex(text, 1, 8, &value)) return false;
    read.Data1 = value;
    if (!ReadHex(text, 10, 4, &value)) return false;
    read.Data2 = static_cast<uint16_t>(value);
    if (!ReadHex(text, 15, 4, &value)) return false;
    read.Data3 = static_cast<uint16_t>(value);
    // Data4's first two bytes sit before the fourth hyphen and the other six after it, hence 22
    // then 25.
    static constexpr size_t kBytePositions[8] = {20, 22, 25, 27, 29, 31, 33, 35};
    for (size_t i = 0; i < 8; ++i) {
        if (!ReadHex(text, kBytePositions[i], 2, &value)) return false;
        read.Data4[i] = static_cast<uint8_t>(value);
    }
    *guid = read;
    return true;
}
