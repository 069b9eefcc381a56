// UTF-8 <-> UTF-16 conversion with replacement of ill-formed input.
#include "platform/text_codec.h"

#include <cstdint>

namespace {

inline bool IsContinuation(uint8_t b) { return (b & 0xC0) == 0x80; }

// The allowed range of the second byte of a sequence led by lead (the later
// bytes are always 0x80..0xBF). Returns false for a byte that cannot lead.
bool SecondByteRange(uint8_t lead, int* count, uint8_t* lo, uint8_t* hi) {
    *lo = 0x80;
    *hi = 0xBF;
    if (lead >= 0xC2 && lead <= 0xDF) {
        *count = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        *count = 3;
        if (lead == 0xE0) *lo = 0xA0;  // no overlong forms
        if (lead == 0xED) *hi = 0x9F;  // no encoded surrogates
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        *count = 4;
        if (lead == 0xF0) *lo = 0x90;  // no overlong forms
        if (lead == 0xF4) *hi = 0x8F;  // nothing above U+10FFFF
    } else {
        return false;
    }
    return true;
}

// Writes cp at out; returns the units written.
size_t PutCodePoint(char16_t* out, uint32_t cp) {
    if (cp < 0x10000) {
        out[0] = static_cast<char16_t>(cp);
        return 1;
    }
    cp -= 0x10000;
    out[0] = static_cast<char16_t>(0xD800 + (cp >> 10));
    out[1] = static_cast<char16_t>(0xDC00 + (cp & 0x3FF));
    return 2;
}

}  // namespace

std::u16string Utf8ToUtf16(std::string_view text) {
    std::u16string out(text.size(), u'\0');
    out.resize(DecodeUtf8(text, out.data()));
    return out;
}

size_t DecodeUtf8(std::string_view text, char16_t* out) {
    size_t written = 0;
    const auto* p = reinterpret_cast<const uint8_t*>(text.data());
    const size_t n = text.size();
    size_t i = 0;
    while (i < n) {
        uint8_t lead = p[i];
        if (lead < 0x80) {
            out[written++] = lead;
            ++i;
            continue;
        }
        int count;
        uint8_t lo, hi;
        if (!SecondByteRange(lead, &count, &lo, &hi)) {
            out[written++] = kReplacementCharacter;
            ++i;
            continue;
        }
        uint32_t cp = lead & (0xFF >> (count + 1));
        size_t j = i + 1;
        bool whole = true;
        for (int k = 1; k < count; ++k, ++j) {
            uint8_t b = j < n ? p[j] : 0;
            bool ok = j < n && (k == 1 ? (b >= lo && b <= hi) : IsContinuation(b));
            if (!ok) {
                whole = false;
                break;
            }
            cp = (cp << 6) | (b & 0x3F);
        }
        // A cut or broken sequence: one replacement for the bytes taken, and
        // the byte that broke it is read again as a possible lead.
        if (whole)
            written += PutCodePoint(out + written, cp);
        else
            out[written++] = kReplacementCharacter;
        i = j;
    }
    return written;
}

std::string Utf16ToUtf8(std::u16string_view text) {
    std::string out;
    out.reserve(text.size());
    const size_t n = text.size();
    for (size_t i = 0; i < n; ++i) {
        uint32_t cp = text[i];
        if (cp >= 0xD800 && cp <= 0xDBFF && i + 1 < n && text[i + 1] >= 0xDC00 &&
            text[i + 1] <= 0xDFFF) {
            cp = 0x10000 + ((cp - 0xD800) << 10) + (text[i + 1] - 0xDC00);
            ++i;
        } else if (cp >= 0xD800 && cp <= 0xDFFF) {
            cp = kReplacementCharacter;  // a lone surrogate has no UTF-8 form
        }
        if (cp < 0x80) {
            out.push_back(static_cast<char>(cp));
        } else if (cp < 0x800) {
            out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
            out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
        } else if (cp < 0x10000) {
            out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
            out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
        } else {
            out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
            out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
        }
    }
    return out;
}
