// Decoding and reading saved HTML pages (see saved_page.h).
#include "apps/pathmere/saved_page.h"

#include <cctype>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>

#include "platform/code_page.h"
#include "platform/text_codec.h"

namespace {

// ---- Text or not -------------------------------------------------------

constexpr size_t kSniffBytes = 8192;

bool HasUtf16Mark(std::string_view bytes) {
    return bytes.size() >= 2 &&
           ((static_cast<uint8_t>(bytes[0]) == 0xFF && static_cast<uint8_t>(bytes[1]) == 0xFE) ||
            (static_cast<uint8_t>(bytes[0]) == 0xFE && static_cast<uint8_t>(bytes[1]) == 0xFF));
}

// ---- Charset -----------------------------------------------------------

enum class Charset { kUnknown, kUtf8, kWindows1252 };

char Lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

bool StartsWithNoCase(std::string_view text, size_t at, std::string_view word) {
    if (at + word.size() > text.size()) return false;
    for (size_t i = 0; i < word.size(); ++i)
        if (Lower(text[at + i]) != word[i]) return false;
    return true;
}

// The charset a page declares in its first kilobyte ("charset=" in a meta
// element), when it is one of the two the page text may be in.
Charset DeclaredCharset(std::string_view bytes) {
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
        if (name == "iso-8859-1" || name == "latin1" || name == "windows-1252" ||
            name == "cp1252" || name == "us-ascii" || name == "ascii" || name == "iso8859-1")
            return Charset::kWindows1252;
        return Charset::kUnknown;
    }
    return Charset::kUnknown;
}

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

// ---- Document reading --------------------------------------------------

char16_t LowerUnit(char16_t c) { return (c >= u'A' && c <= u'Z') ? c - u'A' + u'a' : c; }

bool MatchNoCase(std::u16string_view text, size_t at, std::string_view word) {
    if (at + word.size() > text.size()) return false;
    for (size_t i = 0; i < word.size(); ++i)
        if (LowerUnit(text[at + i]) != static_cast<char16_t>(word[i])) return false;
    return true;
}

bool IsBlank(char16_t c) {
    return c == u' ' || c == u'\t' || c == u'\n' || c == u'\r' || c == u'\f';
}

// Is there a tag named name at text[at] ("<name" followed by a blank, "/" or
// ">")? closing asks for "</name".
bool TagAt(std::u16string_view text, size_t at, std::string_view name, bool closing) {
    size_t p = at;
    if (p >= text.size() || text[p] != u'<') return false;
    ++p;
    if (closing) {
        if (p >= text.size() || text[p] != u'/') return false;
        ++p;
    }
    if (!MatchNoCase(text, p, name)) return false;
    p += name.size();
    return p == text.size() || IsBlank(text[p]) || text[p] == u'/' || text[p] == u'>';
}

size_t FindCloseTag(std::u16string_view text, size_t from, std::string_view name) {
    for (size_t at = text.find(u'<', from); at != std::u16string_view::npos;
         at = text.find(u'<', at + 1))
        if (TagAt(text, at, name, true)) return at;
    return std::u16string_view::npos;
}

size_t EndOfTag(std::u16string_view text, size_t at) {
    size_t close = text.find(u'>', at);
    return close == std::u16string_view::npos ? text.size() : close + 1;
}

// Elements whose content is not markup: a "<body" inside them is text.
constexpr std::string_view kRawElements[] = {"script", "style", "textarea", "title", "xmp"};

struct DocumentParts {
    size_t titleStart = std::u16string_view::npos;  // the title's text
    size_t titleEnd = 0;
    size_t bodyStart = std::u16string_view::npos;  // the body's start tag
};

DocumentParts FindParts(std::u16string_view text) {
    DocumentParts parts;
    size_t at = text.find(u'<');
    while (at != std::u16string_view::npos) {
        if (text.compare(at, 4, u"<!--") == 0) {
            size_t end = text.find(u"-->", at + 4);
            if (end == std::u16string_view::npos) break;
            at = text.find(u'<', end + 3);
            continue;
        }
        if (TagAt(text, at, "body", false)) {
            parts.bodyStart = at;
            break;
        }
        size_t next = at + 1;
        for (std::string_view raw : kRawElements) {
            if (!TagAt(text, at, raw, false)) continue;
            size_t contentStart = EndOfTag(text, at);
            size_t close = FindCloseTag(text, contentStart, raw);
            size_t contentEnd = close == std::u16string_view::npos ? text.size() : close;
            if (raw == "title" && parts.titleStart == std::u16string_view::npos) {
                parts.titleStart = contentStart;
                parts.titleEnd = contentEnd;
            }
            next = close == std::u16string_view::npos ? text.size() : EndOfTag(text, close);
            break;
        }
        at = text.find(u'<', next);
    }
    return parts;
}

struct NamedEntity {
    std::string_view name;
    char16_t value;
};
constexpr NamedEntity kEntities[] = {
    {"amp", u'&'},     {"lt", u'<'},       {"gt", u'>'},      {"quot", u'"'},    {"apos", u'\''},
    {"nbsp", 0x00A0},  {"copy", 0x00A9},   {"reg", 0x00AE},   {"trade", 0x2122}, {"mdash", 0x2014},
    {"ndash", 0x2013}, {"hellip", 0x2026}, {"laquo", 0x00AB}, {"raquo", 0x00BB}, {"lsquo", 0x2018},
    {"rsquo", 0x2019}, {"ldquo", 0x201C},  {"rdquo", 0x201D},
};

// Decodes one character reference at text[at] ("&...;"); returns the length
// consumed, 0 when it is none.
size_t DecodeEntity(std::u16string_view text, size_t at, std::u16string& out) {
    size_t semicolon = text.find(u';', at);
    if (semicolon == std::u16string_view::npos || semicolon - at > 10) return 0;
    std::u16string_view body = text.substr(at + 1, semicolon - at - 1);
    if (!body.empty() && body[0] == u'#') {
        bool hex = body.size() > 1 && (body[1] == u'x' || body[1] == u'X');
        uint32_t value = 0;
        size_t digits = 0;
        for (size_t i = hex ? 2 : 1; i < body.size(); ++i, ++digits) {
            char16_t c = body[i];
            uint32_t d;
            if (c >= u'0' && c <= u'9')
                d = c - u'0';
            else if (hex && c >= u'a' && c <= u'f')
                d = c - u'a' + 10;
            else if (hex && c >= u'A' && c <= u'F')
                d = c - u'A' + 10;
            else
                return 0;
            value = value * (hex ? 16 : 10) + d;
            if (value > 0x10FFFF) return 0;
        }
        if (digits == 0) return 0;
        if (value == 0 || (value >= 0xD800 && value <= 0xDFFF)) value = kReplacementCharacter;
        if (value >= 0x10000) {
            value -= 0x10000;
            out.push_back(static_cast<char16_t>(0xD800 + (value >> 10)));
            out.push_back(static_cast<char16_t>(0xDC00 + (value & 0x3FF)));
        } else {
            out.push_back(static_cast<char16_t>(value));
        }
        return semicolon - at + 1;
    }
    for (const NamedEntity& e : kEntities) {
        if (body.size() != e.name.size()) continue;
        bool same = true;
        for (size_t i = 0; i < body.size() && same; ++i) same = body[i] == e.name[i];
        if (same) {
            out.push_back(e.value);
            return semicolon - at + 1;
        }
    }
    return 0;
}

// The title's text as the document gives it: references decoded, runs of
// blanks made one space, no blanks at either end.
std::u16string TitleText(std::u16string_view raw) {
    std::u16string decoded;
    for (size_t i = 0; i < raw.size();) {
        if (raw[i] == u'&') {
            size_t used = DecodeEntity(raw, i, decoded);
            if (used) {
                i += used;
                continue;
            }
        }
        decoded.push_back(raw[i++]);
    }
    std::u16string out;
    bool blank = false;
    for (char16_t c : decoded) {
        if (IsBlank(c)) {
            blank = !out.empty();
            continue;
        }
        if (blank) out.push_back(u' ');
        blank = false;
        out.push_back(c);
    }
    return out;
}

// The last closing body tag after from, or npos.
size_t LastBodyClose(std::u16string_view text, size_t from) {
    size_t at = text.rfind(u"</");
    while (at != std::u16string_view::npos && at > from) {
        if (TagAt(text, at, "body", true)) return at;
        if (at == 0) break;
        at = text.rfind(u"</", at - 1);
    }
    return std::u16string_view::npos;
}

std::u16string BodyOuterHtml(std::u16string_view text, size_t bodyStart) {
    if (bodyStart != std::u16string_view::npos) {
        size_t close = LastBodyClose(text, bodyStart);
        if (close != std::u16string_view::npos) {
            size_t end = EndOfTag(text, close);
            return std::u16string(text.substr(bodyStart, end - bodyStart));
        }
        // Never closed: the body runs to the end of the document.
        size_t to = FindCloseTag(text, bodyStart, "html");
        if (to == std::u16string_view::npos) to = text.size();
        return std::u16string(text.substr(bodyStart, to - bodyStart)) + u"</body>";
    }
    // No body tag: the browser makes a body of what follows the head.
    size_t from = 0;
    size_t headEnd = FindCloseTag(text, 0, "head");
    if (headEnd != std::u16string_view::npos) from = EndOfTag(text, headEnd);
    size_t to = FindCloseTag(text, from, "html");
    if (to == std::u16string_view::npos) to = text.size();
    return u"<body>" + std::u16string(text.substr(from, to - from)) + u"</body>";
}

}  // namespace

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

std::u16string DecodePageText(std::string_view bytes) {
    auto b = [&](size_t i) { return static_cast<uint8_t>(bytes[i]); };
    if (bytes.size() >= 3 && b(0) == 0xEF && b(1) == 0xBB && b(2) == 0xBF)
        return Utf8ToUtf16(bytes.substr(3));
    if (bytes.size() >= 2 && b(0) == 0xFF && b(1) == 0xFE)
        return DecodeUtf16(bytes.substr(2), true);
    if (bytes.size() >= 2 && b(0) == 0xFE && b(1) == 0xFF)
        return DecodeUtf16(bytes.substr(2), false);
    Charset charset = DeclaredCharset(bytes);
    if (charset == Charset::kUnknown)
        charset = IsValidUtf8(bytes) ? Charset::kUtf8 : Charset::kWindows1252;
    if (charset == Charset::kUtf8) return Utf8ToUtf16(bytes);
    return AnsiToUtf16(bytes);
}

LoadedPage ReadDocument(std::u16string_view html, std::u16string address) {
    LoadedPage page;
    page.address = std::move(address);
    DocumentParts parts = FindParts(html);
    if (parts.titleStart != std::u16string_view::npos)
        page.title = TitleText(html.substr(parts.titleStart, parts.titleEnd - parts.titleStart));
    page.bodyHtml = BodyOuterHtml(html, parts.bodyStart);
    return page;
}

namespace {

struct FileCloser {
    void operator()(std::FILE* f) const { std::fclose(f); }
};

bool ReadStream(std::FILE* file, std::string* bytes, std::string* reason) {
    bytes->clear();
    char buffer[65536];
    for (;;) {
        size_t n = std::fread(buffer, 1, sizeof buffer, file);
        if (n > 0) {
            if (bytes->size() + n > kMaxPageBytes) {
                *reason = "larger than " + std::to_string(kMaxPageBytes >> 20) + " MB, not a page";
                return false;
            }
            bytes->append(buffer, n);
        }
        if (n < sizeof buffer) {
            if (std::ferror(file)) {
                *reason = std::strerror(errno);
                return false;
            }
            return true;
        }
    }
}

}  // namespace

bool ReadPageFile(const std::string& path, std::string* bytes, std::string* reason) {
    errno = 0;
    std::unique_ptr<std::FILE, FileCloser> file(std::fopen(path.c_str(), "rb"));
    if (!file) {
        *reason = std::strerror(errno);
        return false;
    }
    return ReadStream(file.get(), bytes, reason);
}

bool ReadStandardInput(std::string* bytes, std::string* reason) {
    return ReadStream(stdin, bytes, reason);
}

std::string FileAddress(const std::string& absolutePath) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string address = "file://";
    for (char c : absolutePath) {
        auto b = static_cast<uint8_t>(c);
        bool keep = (b >= 'a' && b <= 'z') || (b >= 'A' && b <= 'Z') || (b >= '0' && b <= '9') ||
                    std::strchr("-._~/!$&'()*+,;=:@", b) != nullptr;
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
