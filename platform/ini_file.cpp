// Profile strings over whole files; see ini_file.h.
#include "platform/ini_file.h"

#include <cerrno>
#include <string_view>
#include <vector>

#include "platform/atomic_file.h"

namespace {

// A file longer than this is not read, and reads as the defaults.
constexpr size_t kMaxIniBytes = 64 * 1024 * 1024;

// Spaces and tabs go from both ends, and '\r' only from the end, so lines ending in CRLF read like
// lines ending in LF.
std::string_view Trim(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r'))
        s.remove_suffix(1);
    return s;
}

// Only ASCII letters are folded; other bytes compare as they are.
char Lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c + 32) : c; }

bool SameName(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (Lower(a[i]) != Lower(b[i])) return false;
    return true;
}

// One line of the file, classified.
struct Line {
    // The views point into the content that was split, so a Line is valid only while that string
    // lives.
    std::string_view text;  // without its '\n'
    bool isSection = false;
    std::string_view name;   // section name or key
    std::string_view value;  // key lines only
    bool isKey = false;
};

// Blank lines and ';' lines are neither a section nor a key. A '[' makes a section even without
// ']': "[ Pages " gives "Pages". "a=b=c" gives key "a" and value "b=c".
Line Classify(std::string_view text) {
    Line line;
    line.text = text;
    std::string_view t = Trim(text);
    if (t.empty() || t.front() == ';') return line;
    if (t.front() == '[') {
        t.remove_prefix(1);
        const size_t close = t.find(']');
        line.isSection = true;
        line.name = Trim(close == std::string_view::npos ? t : t.substr(0, close));
        return line;
    }
    const size_t eq = t.find('=');
    if (eq == std::string_view::npos) return line;
    line.isKey = true;
    line.name = Trim(t.substr(0, eq));
    line.value = Trim(t.substr(eq + 1));
    return line;
}

// A final '\n' adds no empty line, so "a\nb\n" gives two lines, and empty content gives none.
std::vector<Line> SplitLines(const std::string& content) {
    std::vector<Line> lines;
    std::string_view rest(content);
    while (!rest.empty()) {
        const size_t nl = rest.find('\n');
        lines.push_back(Classify(rest.substr(0, nl)));
        if (nl == std::string_view::npos) break;
        rest.remove_prefix(nl + 1);
    }
    return lines;
}

// Index of the first line of the section's body and one past its end, or
// false when the file has no such section.
bool FindSection(const std::vector<Line>& lines, std::string_view section, size_t* begin,
                 size_t* end) {
    // The first matching header wins; its body runs up to the next header of any name.
    for (size_t i = 0; i < lines.size(); ++i) {
        if (!lines[i].isSection || !SameName(lines[i].name, section)) continue;
        size_t j = i + 1;
        while (j < lines.size() && !lines[j].isSection) ++j;
        *begin = i + 1;
        *end = j;
        return true;
    }
    return false;
}

bool HasLineBreak(std::string_view s) { return s.find_first_of("\r\n") != std::string_view::npos; }

std::string LowerName(std::string_view name) {
    std::string lower(name);
    for (char& c : lower) c = Lower(c);
    return lower;
}

// Keeps room - 1 characters, as a buffer of room bytes with its terminator would: room 5 keeps 4.
std::string CutToRoom(std::string answer, size_t room) {
    if (room == 0) return std::string();
    if (answer.size() > room - 1) answer.resize(room - 1);
    return answer;
}

}  // namespace

CProfileSection::CProfileSection(const std::string& content, const std::string& section) {
    const std::vector<Line> lines = SplitLines(content);
    size_t begin = 0, end = 0;
    if (!FindSection(lines, Trim(section), &begin, &end)) return;
    for (size_t i = begin; i < end; ++i) {
        if (!lines[i].isKey) continue;
        // The first line of a key answers, as a lookup from the top finds it.
        const auto [it, added] = m_values.emplace(LowerName(lines[i].name), lines[i].value);
        // A rough figure: key and value bytes plus 64 for each entry.
        if (added) m_heldBytes += it->first.size() + it->second.size() + 64;
    }
}

std::string CProfileSection::Get(const std::string& key, const std::string& defaultValue,
                                 size_t room) const {
    // The key is trimmed and lowered, as the stored names were.
    const auto it = m_values.find(LowerName(Trim(key)));
    return CutToRoom(it == m_values.end() ? defaultValue : it->second, room);
}

bool CProfileSection::HasValue(const std::string& key) const {
    const auto it = m_values.find(LowerName(Trim(key)));
    // A key with an empty value counts as having none.
    return it != m_values.end() && !it->second.empty();
}

CProfileSection ReadProfileSection(const std::string& file, const std::string& section,
                                   bool* read) {
    std::string content;
    *read = ReadWholeFile(file, &content, kMaxIniBytes) == 0;
    return *read ? CProfileSection(content, section) : CProfileSection();
}

std::string GetProfileString(const std::string& file, const std::string& section,
                             const std::string& key, const std::string& defaultValue, size_t room) {
    // Room 0 answers at once, without reading the file.
    if (room == 0) return std::string();
    bool read = false;
    return ReadProfileSection(file, section, &read).Get(key, defaultValue, room);
}

bool SetProfileLine(std::string* content, const std::string& section, const std::string& key,
                    const std::string& value) {
    const std::string_view s = Trim(section), k = Trim(key);
    if (s.empty() || k.empty() || HasLineBreak(section) || HasLineBreak(key) ||
        HasLineBreak(value) || s.find(']') != std::string_view::npos ||
        k.find('=') != std::string_view::npos || k.front() == '[' || k.front() == ';')
        return false;

    const std::vector<Line> lines = SplitLines(*content);
    // The key is written trimmed and the value as given; the reader trims blanks around the value.
    const std::string newLine = std::string(k) + "=" + value;
    std::string out;
    out.reserve(content->size() + newLine.size() + s.size() + 8);
    // Every line gets '\n', so a file without a final newline gains one.
    auto emit = [&out](std::string_view text) {
        out.append(text);
        out.push_back('\n');
    };

    size_t begin = 0, end = 0;
    if (!FindSection(lines, s, &begin, &end)) {
        // A missing section is added after all existing lines, with the key as its only line.
        for (const Line& line : lines) emit(line.text);
        std::string header(1, '[');
        header.append(s);
        header.push_back(']');
        emit(header);
        emit(newLine);
        *content = std::move(out);
        return true;
    }
    constexpr size_t kNone = static_cast<size_t>(-1);
    // begin - 1 is the header itself, so a section with an empty body gets the key right after its
    // header.
    size_t replace = kNone, insertAfter = begin - 1;  // default: right after the header
    for (size_t i = begin; i < end; ++i) {
        // The first matching key is replaced; later duplicates stay, and the reader answers from
        // the first.
        if (lines[i].isKey && SameName(lines[i].name, k)) {
            replace = i;
            break;
        }
        if (!Trim(lines[i].text).empty()) insertAfter = i;
    }
    for (size_t i = 0; i < lines.size(); ++i) {
        if (i == replace) {
            emit(newLine);
            continue;
        }
        emit(lines[i].text);
        if (replace == kNone && i == insertAfter) emit(newLine);
    }
    *content = std::move(out);
    return true;
}

bool ReadProfileForRewrite(const std::string& file, std::string* content) {
    // Any other error answers false, so a file that exists but could not be read is never
    // overwritten.
    const int read = ReadWholeFile(file, content, kMaxIniBytes);
    // Never replace what could not be read; but a link in the file's place is
    // not the file: it is replaced by a file of its own, never written through.
    if (read == ENOENT || read == ELOOP) content->clear();
    return read == 0 || read == ENOENT || read == ELOOP;
}

bool WriteProfileStrings(const std::string& file, const std::string& section,
                         const std::vector<std::pair<std::string, std::string>>& entries) {
    std::string content;
    if (!ReadProfileForRewrite(file, &content)) return false;
    // Each entry changes the content left by the one before, so a repeated key ends with its last
    // value; one refused entry drops them all unwritten.
    for (const auto& [key, value] : entries)
        if (!SetProfileLine(&content, section, key, value)) return false;
    // The new content is written to file + ".tmp" and then put in the file's place.
    return ReplaceFileContents(file, file + ".tmp", content) == 0;
}

bool WriteProfileString(const std::string& file, const std::string& section, const std::string& key,
                        const std::string& value) {
    return WriteProfileStrings(file, section, {{key, value}});
}
