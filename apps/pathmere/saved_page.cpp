// Decoding and reading saved HTML pages (see saved_page.h).
#include "apps/pathmere/saved_page.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <utility>

#include "apps/pathmere/html_document.h"
#include "platform/code_page.h"
#include "platform/file.h"
#include "platform/text_codec.h"

namespace {

// ---- Text or not -------------------------------------------------------

constexpr size_t kSniffBytes = 8192;

// Checks for the FF FE or FE FF byte order mark at the very start.
bool HasUtf16Mark(std::string_view bytes) {
    return bytes.size() >= 2 &&
           ((static_cast<uint8_t>(bytes[0]) == 0xFF && static_cast<uint8_t>(bytes[1]) == 0xFE) ||
            (static_cast<uint8_t>(bytes[0]) == 0xFE && static_cast<uint8_t>(bytes[1]) == 0xFF));
}

// ---- Charset -----------------------------------------------------------

enum class Charset { kUnknown, kUtf8, kWindows1252 };

// Lowers ASCII letters only, the same in every locale.
char Lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

// Only text is lowered, so word must already be lower case.
bool StartsWithNoCase(std::string_view text, size_t at, std::string_view word) {
    if (at + word.size() > text.size()) return false;
    for (size_t i = 0; i < word.size(); ++i)
        if (Lower(text[at + i]) != word[i]) return false;
    return true;
}

// The charset a page declares in its first kilobyte ("charset=" in a meta
// element), when it is one of the two the page text may be in.
Charset DeclaredCharset(std::string_view bytes) {
    // The first "charset" followed by '=' decides. A "charset" without '=' is skipped and the
    // search goes on. An unrecognised name returns kUnknown at once. The name is taken as up to 20
    // letters, digits, '-' and '_'. For example, charset="UTF-8" yields "utf-8".
    std::string_view head = bytes.substr(0, 1024);
    for (size_t at = 0; at < head.size(); ++at) {
        if (!StartsWithNoCase(head, at, "charset")) continue;
        size_t p = at + 7;
        while (p < head.size() && (head[p] == ' ' || head[p] == '\t')) ++p;
        if (p >= head.size() || head[p] != '=') continue;
        ++p;
        while (p < head.size() && (head[p] == ' ' || head[p] == '"' || head[p] == '\'')) ++p;
        std::string name;
        while (
            p < head.size() && name.size() < 20 &&
            (std::isalnum(static_cast<unsigned char>(head[p])) || head[p] == '-' || head[p] == '_'))
            name.push_back(Lower(head[p++]));
        if (name == "utf-8" || name == "utf8") return Charset::kUtf8;
        // The Latin-1 and ASCII names are all decoded as windows-1252.
        if (name == "iso-8859-1" || name == "latin1" || name == "windows-1252" ||
            name == "cp1252" || name == "us-ascii" || name == "ascii" || name == "iso8859-1")
            return Charset::kWindows1252;
        return Charset::kUnknown;
    }
    return Charset::kUnknown;
}

// For example, the bytes "A\xFF" decode to 'A' followed by one U+FFFD while holding no EF BF BD
// sequence. The counts are 1 and 0, so the bytes are not valid UTF-8.
bool IsValidUtf8(std::string_view bytes) {
    std::u16string decoded = Utf8ToUtf16(bytes);
    // Decoding replaces each ill-formed sequence by U+FFFD; valid input can
    // hold U+FFFD only as its own three bytes EF BF BD.
    size_t replacements = 0;
    for (char16_t c : decoded)
        if (c == kReplacementCharacter) ++replacements;
    if (replacements == 0) return true;
    size_t encoded = 0;
    for (size_t at = bytes.find("\xEF\xBF\xBD"); at != std::string_view::npos;
         at = bytes.find("\xEF\xBF\xBD", at + 3))
        ++encoded;
    return encoded == replacements;
}

// An odd last byte is dropped. Surrogate pairs pass through as two separate units.
std::u16string DecodeUtf16(std::string_view bytes, bool littleEndian) {
    std::u16string out;
    out.reserve(bytes.size() / 2);
    for (size_t i = 0; i + 1 < bytes.size(); i += 2) {
        auto a = static_cast<uint8_t>(bytes[i]);
        auto b = static_cast<uint8_t>(bytes[i + 1]);
        out.push_back(static_cast<char16_t>(littleEndian ? (a | (b << 8)) : ((a << 8) | b)));
    }
    return out;
}

}  // namespace

// Text marked as UTF-16 is accepted without scanning, because its ASCII characters carry zero
// bytes. A single zero byte in the first 8192 bytes marks the content as binary. With an 8192-byte
// head, 820 control bytes fail (8200 > 8192) and 819 pass. The reason is written only when false
// is returned.
bool LooksLikeText(std::string_view bytes, std::string* reason) {
    if (HasUtf16Mark(bytes)) return true;
    std::string_view head = bytes.substr(0, kSniffBytes);
    size_t controls = 0;
    for (char c : head) {
        auto b = static_cast<uint8_t>(c);
        if (b == 0) {
            *reason = "binary content (zero bytes), not an HTML page";
            return false;
        }
        if (b < 0x20 && b != '\t' && b != '\n' && b != '\r' && b != '\f' && b != 0x1B) ++controls;
    }
    if (controls * 10 > head.size()) {
        *reason = "binary content (control bytes), not an HTML page";
        return false;
    }
    return true;
}

// The result views either bytes or *decoded, so it is valid only while both live and *decoded is
// unchanged. A UTF-8 byte order mark is skipped without copying. Assigning to *decoded and
// returning the assignment yields a view of *decoded. Without a mark or a known declaration, valid
// UTF-8 is kept as it is; anything else goes through AnsiToUtf16.
std::string_view DecodePageText(std::string_view bytes, std::string* decoded) {
    auto b = [&](size_t i) { return static_cast<uint8_t>(bytes[i]); };
    if (bytes.size() >= 3 && b(0) == 0xEF && b(1) == 0xBB && b(2) == 0xBF) return bytes.substr(3);
    if (bytes.size() >= 2 && b(0) == 0xFF && b(1) == 0xFE)
        return *decoded = Utf16ToUtf8(DecodeUtf16(bytes.substr(2), true));
    if (bytes.size() >= 2 && b(0) == 0xFE && b(1) == 0xFF)
        return *decoded = Utf16ToUtf8(DecodeUtf16(bytes.substr(2), false));
    Charset charset = DeclaredCharset(bytes);
    if (charset == Charset::kUnknown)
        charset = IsValidUtf8(bytes) ? Charset::kUtf8 : Charset::kWindows1252;
    if (charset == Charset::kUtf8) return bytes;
    return *decoded = Utf16ToUtf8(AnsiToUtf16(bytes));
}

// page is changed only after the HTML has been read. A null result from BstrFromUtf8 is reported
// as out of memory.
bool ReadDocument(std::string_view utf8, std::u16string address, LoadedPage* page,
                  std::string* reason) {
    HtmlDocumentParts parts;
    if (!ReadHtmlDocument(utf8, &parts, reason)) return false;
    page->address = std::move(address);
    page->title = Utf8ToUtf16(parts.title);
    page->bodyHtml.Reset(BstrFromUtf8(parts.bodyOuter));
    if (!page->bodyHtml.Get()) {
        *reason = "out of memory";
        return false;
    }
    return true;
}

namespace {

// Appends n bytes to bytes; false, with a reason, past kMaxPageBytes.
bool AppendPageBytes(const char* data, size_t n, std::string* bytes, std::string* reason) {
    // The size is checked before appending, so bytes never grows past kMaxPageBytes; >> 20 gives
    // the limit in megabytes.
    if (bytes->size() + n > kMaxPageBytes) {
        *reason = "larger than " + std::to_string(kMaxPageBytes >> 20) + " MB, not a page";
        return false;
    }
    bytes->append(data, n);
    return true;
}

}  // namespace

// Returns how many leading bytes end on a whole character. With a byte order mark, the size is
// rounded down to whole 16-bit units. Otherwise the loop steps back over at most four trailing
// continuation bytes to the lead byte. A lead byte of E2 needs 3 bytes in all, so if only E2 and
// one continuation byte remain, the cut falls before E2. If all of the scanned bytes are
// continuations, the whole size is kept.
size_t WholeCharacters(std::string_view bytes) {
    const auto byte = [&](size_t i) { return static_cast<uint8_t>(bytes[i]); };
    if (bytes.size() >= 2 &&
        ((byte(0) == 0xFF && byte(1) == 0xFE) || (byte(0) == 0xFE && byte(1) == 0xFF)))
        return bytes.size() & ~size_t{1};  // UTF-16: whole units
    // Back over the continuation bytes to the last sequence's first byte.
    size_t start = bytes.size();
    while (start > 0 && bytes.size() - start < 4 && (byte(start - 1) & 0xC0) == 0x80) --start;
    if (start == 0) return bytes.size();
    const uint8_t lead = byte(start - 1);
    const size_t length = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 1;
    return bytes.size() - (start - 1) < length ? start - 1 : bytes.size();
}

// A folder is reported as EISDIR. Anything else that is not a regular file, or that is over
// kMaxPageBytes, is refused before reading. Reads are made at the offset equal to the bytes held
// so far. Once kMaxPageBodyBytes is reached, the bytes are cut back to that length and then to
// whole characters, and *cut is set.
bool ReadPageFile(const std::string& path, std::string* bytes, std::string* reason, bool* cut) {
    bytes->clear();
    if (cut) *cut = false;
    // Opening never waits (a FIFO opens at once) and only a regular file is
    // read: a FIFO, device or socket named as a page would never end.
    platform::CFile file;
    platform::FileInfo info;
    int error = file.Open(path, platform::OpenMode::kReadThroughLinks);
    if (error == 0) error = file.Describe(&info);
    if (error == 0 && info.kind == platform::FileKind::kFolder) error = EISDIR;
    if (error != 0) {
        *reason = platform::ErrorText(error);
        return false;
    }
    if (info.kind != platform::FileKind::kRegular) {
        *reason = "not a regular file";
        return false;
    }
    if (info.size >= 0 && static_cast<uint64_t>(info.size) > kMaxPageBytes) {
        *reason = "larger than " + std::to_string(kMaxPageBytes >> 20) + " MB, not a page";
        return false;
    }
    // Room for the whole file at once: the largest pages are megabytes, and
    // growing by doubling would hold up to twice that while the page is read.
    char buffer[65536];
    if (info.size >= 0)
        bytes->reserve(std::min(static_cast<size_t>(info.size), kMaxPageBodyBytes + sizeof buffer));
    for (;;) {
        if (bytes->size() >= kMaxPageBodyBytes) {
            bytes->resize(WholeCharacters(std::string_view(*bytes).substr(0, kMaxPageBodyBytes)));
            if (cut) *cut = true;
            return true;
        }
        size_t got = 0;
        if ((error =
                 file.ReadAt(static_cast<int64_t>(bytes->size()), buffer, sizeof buffer, &got))) {
            *reason = platform::ErrorText(error);
            return false;
        }
        if (got == 0) return true;
        // AppendPageBytes still applies its limit, which matters when the file grows after
        // Describe reported its size.
        if (!AppendPageBytes(buffer, got, bytes, reason)) return false;
    }
}

// A short fread ends the loop. With no stream error it means end of input; otherwise errno gives
// the reason.
bool ReadStandardInput(std::string* bytes, std::string* reason) {
    bytes->clear();
    char buffer[65536];
    for (;;) {
        const size_t n = std::fread(buffer, 1, sizeof buffer, stdin);
        if (n > 0 && !AppendPageBytes(buffer, n, bytes, reason)) return false;
        if (n < sizeof buffer) {
            if (!std::ferror(stdin)) return true;
            *reason = platform::ErrorText(errno);
            return false;
        }
    }
}

std::string FileAddress(const std::string& absolutePath) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string address = "file://";
    for (char c : absolutePath) {
        auto b = static_cast<uint8_t>(c);
        bool keep = (b >= 'a' && b <= 'z') || (b >= 'A' && b <= 'Z') || (b >= '0' && b <= '9') ||
                    std::strchr("-._~/!$&'()*+,=:@[]", b) != nullptr;
        if (keep && b != 0) {
            address.push_back(c);
        } else {
            address.push_back('%');
            address.push_back(kHex[b >> 4]);
            address.push_back(kHex[b & 15]);
        }
    }
    return address;
}
