// The registry hive tree and its text form. The format is described in
// docs/registry.md; in short:
//
//   # comment
//   [Key\Path]                   a key (names percent-encoded)
//   Name=dword:100               REG_DWORD, decimal (0x... accepted on input)
//   @=sz:Pathmere?               default value, REG_SZ (stored with its NUL)
//   Toolbar=hex:01,02            REG_BINARY
//   Other=hex(7):61,00           any type number with raw bytes
#include "platform/registry_hive.h"

#include <cstdio>

#include "platform/crc32.h"
#include "platform/le_coding.h"

namespace {

// Type numbers that get their own text forms ("dword:", "sz:", "hex:"); any other type is written
// and read as "hex(N):" with raw bytes.
constexpr uint32_t kTypeSz = 1;
constexpr uint32_t kTypeBinary = 3;
constexpr uint32_t kTypeDword = 4;

// Folds only ASCII A-Z, so NamesEqual treats bytes 0x80 and above as distinct unless they are
// identical.
char FoldCase(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

// Bytes written as %XX. Data escapes what would break a line or is not plain
// ASCII; names also escape what the line syntax gives a meaning to.
bool NeedsEscapeInData(unsigned char c) { return c < 0x20 || c >= 0x7F || c == '%'; }

// Beyond data escaping, this covers the bytes the reader gives meaning to: '=' ends a value's
// name, '[' starts a section, '#' and ';' start comments, a lone '@' names the default value, and
// '\\' separates key names in a section path.
bool NeedsEscapeInName(unsigned char c) {
    return NeedsEscapeInData(c) || c == '=' || c == '[' || c == ']' || c == '#' || c == ';' ||
           c == '@' || c == '\\';
}

// Escapes with uppercase hex, e.g. a line feed (0x0A) becomes "%0A" and '%' itself becomes "%25",
// so Unescape restores the exact bytes.
void AppendEscaped(std::string* out, std::string_view bytes, bool name) {
    static const char kHex[] = "0123456789ABCDEF";
    for (char ch : bytes) {
        auto c = static_cast<unsigned char>(ch);
        if (name ? NeedsEscapeInName(c) : NeedsEscapeInData(c)) {
            out->push_back('%');
            out->push_back(kHex[c >> 4]);
            out->push_back(kHex[c & 15]);
        } else {
            out->push_back(ch);
        }
    }
}

int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Accepts hex digits of either case, e.g. "a%3Db" gives "a=b"; false when a '%' is not followed by
// two hex digits.
bool Unescape(std::string_view text, std::string* out) {
    out->clear();
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '%') {
            out->push_back(text[i]);
            continue;
        }
        // Needs both text[i + 1] and text[i + 2] to exist: "%4" at the end fails, "%41" at the end
        // passes.
        if (i + 2 >= text.size()) return false;
        int hi = HexDigit(text[i + 1]), lo = HexDigit(text[i + 2]);
        if (hi < 0 || lo < 0) return false;
        out->push_back(static_cast<char>(hi * 16 + lo));
        i += 2;
    }
    return true;
}

// Hex allows at most 8 digits, so it cannot exceed 32 bits; decimal allows 10 digits and is summed
// in 64 bits so that "4294967296" is caught by the range check. Signs and spaces are rejected.
bool ParseDword(std::string_view text, uint32_t* out) {
    uint64_t value = 0;
    if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
        text.remove_prefix(2);
        if (text.empty() || text.size() > 8) return false;
        for (char c : text) {
            int d = HexDigit(c);
            if (d < 0) return false;
            value = value * 16 + static_cast<uint64_t>(d);
        }
    } else {
        if (text.empty() || text.size() > 10) return false;
        for (char c : text) {
            if (c < '0' || c > '9') return false;
            value = value * 10 + static_cast<uint64_t>(c - '0');
        }
        if (value > 0xFFFFFFFFu) return false;
    }
    *out = static_cast<uint32_t>(value);
    return true;
}

// "01,02,ff" (possibly empty) into bytes.
bool ParseHexBytes(std::string_view text, std::string* out) {
    out->clear();
    if (text.empty()) return true;
    size_t i = 0;
    for (;;) {
        // Each byte takes exactly two digits: "1,02" and a trailing comma as in "01," both fail
        // here.
        if (i + 2 > text.size()) return false;
        int hi = HexDigit(text[i]), lo = HexDigit(text[i + 1]);
        if (hi < 0 || lo < 0) return false;
        out->push_back(static_cast<char>(hi * 16 + lo));
        i += 2;
        if (i == text.size()) return true;
        if (text[i] != ',') return false;
        ++i;
    }
}

void AppendHexBytes(std::string* out, std::string_view bytes) {
    static const char kHex[] = "0123456789abcdef";
    for (size_t i = 0; i < bytes.size(); ++i) {
        auto c = static_cast<unsigned char>(bytes[i]);
        if (i > 0) out->push_back(',');
        out->push_back(kHex[c >> 4]);
        out->push_back(kHex[c & 15]);
    }
}

// "type:data" after the '=' of a value line.
bool ParseTypedData(std::string_view text, uint32_t* type, std::string* data) {
    // Splits at the first colon only, so an sz body may itself contain ':' (data escaping leaves
    // it alone).
    size_t colon = text.find(':');
    if (colon == std::string_view::npos) return false;
    std::string_view kind = text.substr(0, colon);
    std::string_view body = text.substr(colon + 1);
    if (kind == "dword") {
        uint32_t number;
        if (!ParseDword(body, &number)) return false;
        uint8_t bytes[4];
        // Stored little-endian: 100 becomes the bytes 64 00 00 00.
        le::EncodeFixed32(bytes, number);
        data->assign(reinterpret_cast<const char*>(bytes), 4);
        *type = kTypeDword;
        return true;
    }
    if (kind == "sz") {
        if (!Unescape(body, data)) return false;
        // The terminating NUL is part of the stored data; AppendTypedData strips it again when
        // writing.
        data->push_back('\0');
        *type = kTypeSz;
        return true;
    }
    if (kind == "hex") {
        *type = kTypeBinary;
        return ParseHexBytes(body, data);
    }
    // Requires at least one character between the parentheses; "hex(7)" gives the number text "7",
    // and because ParseDword reads it, "hex(0x7)" is also accepted.
    if (kind.size() > 5 && kind.substr(0, 4) == "hex(" && kind.back() == ')') {
        std::string_view number = kind.substr(4, kind.size() - 5);
        if (!ParseDword(number, type)) return false;
        return ParseHexBytes(body, data);
    }
    return false;
}

void AppendTypedData(std::string* out, const RegistryValue& value) {
    // A dword whose data is not 4 bytes, or an sz without a trailing NUL, falls through to the
    // "hex(N)" form, so its bytes still survive a write and a read unchanged.
    if (value.type == kTypeDword && value.data.size() == 4) {
        out->append("dword:");
        out->append(
            std::to_string(le::DecodeFixed32(reinterpret_cast<const uint8_t*>(value.data.data()))));
    } else if (value.type == kTypeSz && !value.data.empty() && value.data.back() == '\0') {
        out->append("sz:");
        AppendEscaped(out, std::string_view(value.data).substr(0, value.data.size() - 1), false);
    } else if (value.type == kTypeBinary) {
        out->append("hex:");
        AppendHexBytes(out, value.data);
    } else {
        out->append("hex(" + std::to_string(value.type) + "):");
        AppendHexBytes(out, value.data);
    }
}

// Depth first: a key's section and values come before its subkeys' sections, and path is already
// escaped, built one escaped name per level.
void SerializeKey(const RegistryKeyNode& key, const std::string& path, std::string* out) {
    // The root gets a section only when it has values; every other key gets one even when empty,
    // so Parse recreates empty keys.
    if (!path.empty() || !key.values.empty()) {
        out->push_back('[');
        out->append(path);
        out->append("]\n");
        for (const RegistryValue& value : key.values) {
            if (value.name.empty())
                out->push_back('@');
            else
                AppendEscaped(out, value.name, true);
            out->push_back('=');
            AppendTypedData(out, value);
            out->push_back('\n');
        }
    }
    for (const auto& subkey : key.subkeys) {
        std::string subPath = path;
        if (!subPath.empty()) subPath.push_back('\\');
        AppendEscaped(&subPath, subkey->name, true);
        SerializeKey(*subkey, subPath, out);
    }
}

// The section line's path: escaped names separated by backslashes; "" is
// the root. False when a name is empty or badly escaped.
bool ParseSectionPath(std::string_view text, std::string* path) {
    // The result is unescaped names joined by '\\', which Create splits again. "a\\\\b" (an empty
    // piece) and "a%5Cb" (a backslash inside a name) are both rejected.
    path->clear();
    if (text.empty()) return true;
    std::string name;
    size_t start = 0;
    for (;;) {
        size_t end = text.find('\\', start);
        std::string_view piece = text.substr(
            start, end == std::string_view::npos ? std::string_view::npos : end - start);
        if (piece.empty() || !Unescape(piece, &name) || name.empty()) return false;
        // An escaped backslash cannot be part of a key's name.
        if (name.find('\\') != std::string::npos) return false;
        if (!path->empty()) path->push_back('\\');
        path->append(name);
        if (end == std::string_view::npos) return true;
        start = end + 1;
    }
}

}  // namespace

bool NamesEqual(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (FoldCase(a[i]) != FoldCase(b[i])) return false;
    return true;
}

// The "<=" lets the last piece be taken when no backslash follows it; e.g. "\\A\\\\B\\" yields
// {"A", "B"}. The views point into path, which must outlive them.
std::vector<std::string_view> SplitKeyPath(std::string_view path) {
    std::vector<std::string_view> names;
    size_t start = 0;
    while (start <= path.size()) {
        size_t end = path.find('\\', start);
        if (end == std::string_view::npos) end = path.size();
        if (end > start) names.push_back(path.substr(start, end - start));
        start = end + 1;
    }
    return names;
}

RegistryKeyNode* RegistryKeyNode::FindSubkey(std::string_view subkeyName) const {
    for (const auto& subkey : subkeys)
        if (NamesEqual(subkey->name, subkeyName)) return subkey.get();
    return nullptr;
}

// No duplicate check; Create calls it only after FindSubkey has missed.
RegistryKeyNode* RegistryKeyNode::AddSubkey(std::string_view subkeyName) {
    subkeys.push_back(std::make_unique<RegistryKeyNode>());
    subkeys.back()->name.assign(subkeyName);
    return subkeys.back().get();
}

// The pointer points into values and is invalidated when SetValue appends or RemoveValue erases.
RegistryValue* RegistryKeyNode::FindValue(std::string_view valueName) {
    for (RegistryValue& value : values)
        if (NamesEqual(value.name, valueName)) return &value;
    return nullptr;
}

void RegistryKeyNode::SetValue(std::string_view valueName, uint32_t type, std::string_view data) {
    RegistryValue* value = FindValue(valueName);
    if (!value) {
        values.emplace_back();
        value = &values.back();
        value->name.assign(valueName);
    }
    value->type = type;
    value->data.assign(data);
}

bool RegistryKeyNode::RemoveValue(std::string_view valueName) {
    for (auto it = values.begin(); it != values.end(); ++it) {
        if (NamesEqual(it->name, valueName)) {
            values.erase(it);
            return true;
        }
    }
    return false;
}

// A path with no names ("" or "\\") gives the root.
RegistryKeyNode* CRegistryHive::Find(std::string_view path) {
    RegistryKeyNode* key = &m_root;
    for (std::string_view name : SplitKeyPath(path)) {
        key = key->FindSubkey(name);
        if (!key) return nullptr;
    }
    return key;
}

RegistryKeyNode* CRegistryHive::Create(std::string_view path) {
    RegistryKeyNode* key = &m_root;
    for (std::string_view name : SplitKeyPath(path)) {
        RegistryKeyNode* next = key->FindSubkey(name);
        key = next ? next : key->AddSubkey(name);
    }
    return key;
}

// A path with no names would be the root, which is refused. Erasing the unique_ptr frees the whole
// subtree.
bool CRegistryHive::RemoveTree(std::string_view path) {
    std::vector<std::string_view> names = SplitKeyPath(path);
    if (names.empty()) return false;
    RegistryKeyNode* parent = &m_root;
    for (size_t i = 0; i + 1 < names.size(); ++i) {
        parent = parent->FindSubkey(names[i]);
        if (!parent) return false;
    }
    for (auto it = parent->subkeys.begin(); it != parent->subkeys.end(); ++it) {
        if (NamesEqual((*it)->name, names.back())) {
            parent->subkeys.erase(it);
            return true;
        }
    }
    return false;
}

void CRegistryHive::Parse(std::string_view text) {
    // Starts from an empty tree, so keys and values absent from text are gone.
    m_root = RegistryKeyNode();
    RegistryKeyNode* current = &m_root;  // values before any section belong to the root
    std::string path, name, data;
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string_view::npos) end = text.size();
        std::string_view line = text.substr(start, end - start);
        start = end + 1;
        // Accepts CRLF line ends.
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        if (line.empty() || line[0] == '#' || line[0] == ';') continue;
        if (line[0] == '[') {
            // After an unreadable section line, the values below it are dropped until the next
            // section line that parses.
            current = nullptr;
            if (line.size() >= 2 && line.back() == ']' &&
                ParseSectionPath(line.substr(1, line.size() - 2), &path))
                current = Create(path);
            continue;
        }
        if (!current) continue;
        size_t equals = line.find('=');
        if (equals == std::string_view::npos) continue;
        std::string_view rawName = line.substr(0, equals);
        // Only a bare "@" names the default value; "%40" is a value actually named "@".
        if (rawName == "@")
            name.clear();
        else if (rawName.empty() || !Unescape(rawName, &name) || name.empty())
            continue;
        uint32_t type;
        // On failure the line is skipped; data may hold partial output, but it is overwritten
        // before its next use.
        if (!ParseTypedData(line.substr(equals + 1), &type, &data)) continue;
        current->SetValue(name, type, data);
    }
}

namespace {

constexpr std::string_view kChecksumMark = "# checksum ";
constexpr size_t kChecksumDigits = 8;

std::string ChecksumDigits(std::string_view body) {
    char digits[kChecksumDigits + 1];
    // CRC-32 of the body as exactly 8 lowercase hex digits; the buffer holds those and the
    // terminating NUL.
    std::snprintf(digits, sizeof digits, "%08x", static_cast<unsigned>(Crc32(body)));
    return digits;
}

std::string ChecksumLine(std::string_view body) {
    return std::string(kChecksumMark) + ChecksumDigits(body) +
           " of the lines below; remove this line after editing the file by hand\n";
}

// The first line where text differs from what the writer writes for it.
std::string FaultOf(std::string_view text, std::string_view written) {
    if (text == written) return std::string();
    size_t line = 1, at = 0;
    while (at < text.size() && at < written.size() && text[at] == written[at]) {
        if (text[at] == '\n') ++line;
        ++at;
    }
    // When the text lacks a final line break and differs within its last line, truncation is
    // reported instead of a line number.
    if (!text.empty() && text.back() != '\n' && text.find('\n', at) == std::string_view::npos)
        return "ends inside its last line";
    return "line " + std::to_string(line) + " is not as written";
}

std::string TitleLine(std::string_view title) {
    std::string line = "# Pathmere registry hive ";
    AppendEscaped(&line, title, false);
    line.append(" (text format 1; see docs/registry.md)\n");
    return line;
}

// The length of text's first line with its line break; 0 when it has none.
size_t FirstLineLength(std::string_view text) {
    const size_t end = text.find('\n');
    return end == std::string_view::npos ? 0 : end + 1;
}

}  // namespace

// The checksum covers only body, so the title can change without affecting it.
std::string CRegistryHive::Serialize(std::string_view title) const {
    std::string body;
    SerializeKey(m_root, std::string(), &body);
    return TitleLine(title) + ChecksumLine(body) + body;
}

std::string HiveTextFault(std::string_view text, const CRegistryHive& hive,
                          std::string_view title) {
    std::string body;
    SerializeKey(hive.Root(), std::string(), &body);
    const std::string head = TitleLine(title);
    const std::string written = head + ChecksumLine(body) + body;
    if (text == written) return std::string();
    // 0 means text has no line break at all, so it cannot hold a title line followed by a checksum
    // line.
    const size_t titleLength = FirstLineLength(text);
    const std::string_view rest = text.substr(titleLength);
    // No checksum line: as the writer wrote before it added one.
    if (titleLength == 0 || !rest.starts_with(kChecksumMark)) return FaultOf(text, head + body);
    const size_t checksumLength = FirstLineLength(rest);
    // Exactly the 8 characters after the mark; they are checked against the CRC of everything
    // after the checksum line, so editing any value by hand is reported here first.
    const std::string_view stated = rest.substr(kChecksumMark.size(), kChecksumDigits);
    if (checksumLength == 0 || stated != ChecksumDigits(rest.substr(checksumLength)))
        return "its checksum does not match the lines after it";
    // The checksum agrees, yet the title or the rest of the checksum line may still differ; the
    // full comparison reports that line.
    return FaultOf(text, written);
}
