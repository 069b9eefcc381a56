// Escaping of control bytes in printed text (see shown_text.h).
#include "apps/pathmere/shown_text.h"

namespace {

// Writes four characters, with the hex digits in upper case: byte 0x1B becomes "\x1B".
void AppendEscaped(std::string& out, unsigned char byte) {
    static const char kHex[] = "0123456789ABCDEF";
    out += "\\x";
    out += kHex[byte >> 4];
    out += kHex[byte & 15];
}

// The length of the valid UTF-8 sequence at text[at] (2 to 4), or 0.
size_t SequenceLength(std::string_view text, size_t at) {
    const auto byte = [&](size_t i) { return static_cast<unsigned char>(text[at + i]); };
    const unsigned char lead = byte(0);
    size_t length = 0;
    uint32_t low = 0;
    // Leads C0, C1 and F5 to FF give 0, because they can only start overlong or out-of-range
    // sequences.
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
        low = 0x80;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        low = 0x800;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        low = 0x10000;
    } else {
        return 0;
    }
    if (at + length > text.size()) return 0;
    // The shift 0x7F >> length keeps the lead's payload bits: for length 3 the mask is 0x0F, so E2
    // 82 AC gives 0x20AC.
    uint32_t code = lead & (0x7F >> length);
    for (size_t i = 1; i < length; ++i) {
        if ((byte(i) & 0xC0) != 0x80) return 0;
        code = (code << 6) | (byte(i) & 0x3F);
    }
    const bool surrogate = code >= 0xD800 && code <= 0xDFFF;
    // This catches overlong forms that the lead range lets through (E0 80 80 gives 0 < 0x800) and
    // surrogates (ED A0 80 gives 0xD800).
    if (code < low || code > 0x10FFFF || surrogate) return 0;
    return length;
}

}  // namespace

std::string ShownText(std::string_view text, bool keepLineBreaks) {
    std::string out;
    out.reserve(text.size());
    for (size_t at = 0; at < text.size();) {
        const auto c = static_cast<unsigned char>(text[at]);
        if (c < 0x80) {
            const bool kept = keepLineBreaks && (c == '\n' || c == '\t');
            if ((c < 0x20 || c == 0x7F) && !kept)
                AppendEscaped(out, c);
            else
                out += static_cast<char>(c);
            ++at;
            continue;
        }
        const size_t length = SequenceLength(text, at);
        // U+0080 to U+009F, the C1 controls, are C2 80 to C2 9F.
        const bool c1 = length == 2 && c == 0xC2 && static_cast<unsigned char>(text[at + 1]) < 0xA0;
        // A bad byte is escaped alone and decoding resumes at the next byte, so valid characters
        // after it still print. A C1 control escapes both of its bytes: C2 85 becomes "\xC2\x85".
        if (length == 0 || c1) {
            const size_t bytes = c1 ? 2 : 1;
            for (size_t i = 0; i < bytes; ++i)
                AppendEscaped(out, static_cast<unsigned char>(text[at + i]));
            at += bytes;
            continue;
        }
        out.append(text.substr(at, length));
        at += length;
    }
    return out;
}
