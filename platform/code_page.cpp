// Windows-1252 by Pathmere's own table, both directions (see code_page.h).
#include "platform/code_page.h"

#include <array>

namespace {

// Code points of the bytes 0x80..0x9F. The unassigned bytes 0x81, 0x8D, 0x8F,
// 0x90 and 0x9D keep the C1 control of the same value.
constexpr std::array<char16_t, 32> kHighControls = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,  // 80..87
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,  // 88..8F
    0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,  // 90..97
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,  // 98..9F
};

struct Reverse {
    char16_t unit;
    uint8_t byte;
};

// The reverse of kHighControls for code points above 0xFF, sorted by unit.
constexpr std::array<Reverse, 27> BuildReverse() {
    std::array<Reverse, 27> r{};
    size_t n = 0;
    for (size_t i = 0; i < kHighControls.size(); ++i)
        if (kHighControls[i] > 0xFF)
            r[n++] = Reverse{kHighControls[i], static_cast<uint8_t>(0x80 + i)};
    // Insertion sort: constexpr-friendly and the table is tiny.
    for (size_t i = 1; i < n; ++i)
        for (size_t j = i; j > 0 && r[j].unit < r[j - 1].unit; --j) {
            Reverse t = r[j];
            r[j] = r[j - 1];
            r[j - 1] = t;
        }
    return r;
}

constexpr std::array<Reverse, 27> kReverse = BuildReverse();
static_assert(kReverse.front().unit == 0x0152 && kReverse.back().unit == 0x2122);

}  // namespace

char16_t AnsiToUtf16Unit(uint8_t byte) {
    if (byte >= 0x80 && byte <= 0x9F) return kHighControls[byte - 0x80];
    return byte;
}

uint8_t Utf16UnitToAnsi(char16_t unit) {
    if (unit < 0x80 || (unit >= 0xA0 && unit <= 0xFF)) return static_cast<uint8_t>(unit);
    if (unit <= 0x9F) {
        // A C1 control is representable only where the table keeps it.
        return kHighControls[unit - 0x80] == unit ? static_cast<uint8_t>(unit) : kAnsiDefaultChar;
    }
    size_t lo = 0, hi = kReverse.size();
    while (lo < hi) {
        size_t mid = (lo + hi) / 2;
        if (kReverse[mid].unit < unit)
            lo = mid + 1;
        else
            hi = mid;
    }
    return (lo < kReverse.size() && kReverse[lo].unit == unit) ? kReverse[lo].byte
                                                               : kAnsiDefaultChar;
}

namespace {

inline bool IsHighSurrogate(char16_t u) { return u >= 0xD800 && u <= 0xDBFF; }
inline bool IsLowSurrogate(char16_t u) { return u >= 0xDC00 && u <= 0xDFFF; }

}  // namespace

size_t Utf16ToAnsi(const char16_t* text, size_t length, char* out, size_t capacity) {
    if (capacity == 0) return 0;
    // One byte per character: at most length bytes, and room for the zero.
    const size_t end = length < capacity - 1 ? length : capacity - 1;
    size_t written = 0;
    size_t i = 0;
    while (written < end && i < length) {
        const char16_t u = text[i++];
        if (u < 0x80) {
            out[written++] = static_cast<char>(u);
            continue;
        }
        // A surrogate pair is one character outside the code page: one "?".
        if (IsHighSurrogate(u) && i < length && IsLowSurrogate(text[i])) ++i;
        out[written++] = static_cast<char>(Utf16UnitToAnsi(u));
    }
    out[written] = '\0';
    return written;
}

std::string Utf16ToAnsi(std::u16string_view text) {
    // Windows-1252 needs at most one byte per UTF-16 unit.
    std::string result(text.size(), '\0');
    size_t n = Utf16ToAnsi(text.data(), text.size(), result.data(), result.size() + 1);
    result.resize(n);
    return result;
}

std::u16string AnsiToUtf16(std::string_view text) {
    std::u16string result(text.size(), u'\0');
    for (size_t i = 0; i < text.size(); ++i)
        result[i] = AnsiToUtf16Unit(static_cast<uint8_t>(text[i]));
    return result;
}
