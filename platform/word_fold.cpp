// The word fold (see word_fold.h): the fold table of the code page's
// characters and the typographic punctuation (code_page_fold.h), and ICU for
// everything else, with the transliterations remembered.
#include "platform/word_fold.h"

#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <shared_mutex>
#include <unordered_map>

#include "platform/code_page.h"
#include "platform/code_page_fold.h"
#include "platform/transliteration.h"

bool IsFoldCombiningMark(char32_t c) {
    return (c >= 0x0300 && c <= 0x036F) || (c >= 0x1AB0 && c <= 0x1AFF) ||
           (c >= 0x1DC0 && c <= 0x1DFF) || (c >= 0x20D0 && c <= 0x20FF) ||
           (c >= 0xFE00 && c <= 0xFE0F) || (c >= 0xFE20 && c <= 0xFE2F) ||
           (c >= 0xE0100 && c <= 0xE01EF);
}

bool IsHanIdeograph(char32_t c) {
    return (c >= 0x3400 && c <= 0x4DBF) || (c >= 0x4E00 && c <= 0x9FFF) ||
           (c >= 0xF900 && c <= 0xFAFF) || (c >= 0x20000 && c <= 0x323AF);
}

bool IsFullwidthAscii(char32_t c) { return c >= 0xFF01 && c <= 0xFF5E; }

namespace {

constexpr char32_t kLoneSurrogate = 0xFFFFFFFF;

bool IsHighSurrogate(char16_t u) { return u >= 0xD800 && u <= 0xDBFF; }
bool IsLowSurrogate(char16_t u) { return u >= 0xDC00 && u <= 0xDFFF; }

// The character at text[at], and past it in next; kLoneSurrogate for a
// surrogate without its partner.
char32_t Decode(std::u16string_view text, size_t at, size_t& next) {
    const char16_t u = text[at];
    next = at + 1;
    if (IsHighSurrogate(u)) {
        if (next < text.size() && IsLowSurrogate(text[next])) {
            const char16_t low = text[next++];
            return 0x10000 + ((static_cast<char32_t>(u) - 0xD800) << 10) + (low - 0xDC00);
        }
        return kLoneSurrogate;
    }
    return IsLowSurrogate(u) ? kLoneSurrogate : u;
}

// Appends the fold of one character that needs no transliteration; false
// when the character needs one.
bool AppendPlainFold(char32_t c, std::string& out) {
    if (c < 0x80) {
        out.push_back(static_cast<char>(c));
    } else if (std::optional<std::string_view> folded = FoldTableCharacter(c)) {
        out.append(*folded);
    } else if (IsFullwidthAscii(c)) {
        out.push_back(static_cast<char>(c - 0xFEE0));
    } else if (!IsFoldCombiningMark(c)) {
        return false;
    }
    return true;
}

// The transliterations already made, folded: words repeat within a page and
// across pages. Cleared when it grows past its bound.
class CTransliterationMemo {
  public:
    bool Find(std::u16string_view run, std::string& out) {
        std::shared_lock<std::shared_mutex> lock(m_lock);
        auto it = m_folds.find(run);
        if (it == m_folds.end()) return false;
        out.append(it->second);
        return true;
    }
    void Remember(std::u16string_view run, std::string_view folded) {
        if (run.size() > kLongestRun) return;
        std::unique_lock<std::shared_mutex> lock(m_lock);
        if (m_folds.size() >= kMostRuns) m_folds.clear();
        m_folds.emplace(std::u16string(run), std::string(folded));
    }

  private:
    static constexpr size_t kLongestRun = 64;
    static constexpr size_t kMostRuns = 1 << 16;
    // Looks a run up by its view, without a copy.
    struct Hash {
        using is_transparent = void;
        size_t operator()(std::u16string_view run) const {
            return std::hash<std::u16string_view>{}(run);
        }
    };
    // Guards m_folds: shared to look up, exclusive to remember or clear.
    // Order (docs/locking.md): a leaf, taken by whatever folds words, with
    // or without the store mutex held; nothing is called under it but the
    // map's own work.
    std::shared_mutex m_lock;
    std::unordered_map<std::u16string, std::string, Hash, std::equal_to<>> m_folds;
};

CTransliterationMemo& Memo() {
    // Process-wide, with a lock of its own (see m_lock).
    static CTransliterationMemo memo;
    return memo;
}

// Appends the folded transliteration of a run of characters that the table
// does not hold. What the transliteration leaves outside the table (and the
// whole run when ICU cannot transliterate) becomes "?" per character.
void AppendTransliterated(std::u16string_view run, std::string& out) {
    if (Memo().Find(run, out)) return;
    const size_t start = out.size();
    std::u16string latin;
    const bool transliterated = TransliterateToLatin(run, latin);
    const std::u16string_view source = transliterated ? std::u16string_view(latin) : run;
    for (size_t i = 0; i < source.size();) {
        size_t next = 0;
        const char32_t c = Decode(source, i, next);
        if (!transliterated || !AppendPlainFold(c, out)) out.push_back(kAnsiDefaultChar);
        i = next;
    }
    if (transliterated) Memo().Remember(run, std::string_view(out).substr(start));
}

void AppendAscii(std::u16string_view ascii, std::string& out) {
    const size_t start = out.size();
    out.resize(start + ascii.size());
    char* to = out.data() + start;
    for (size_t i = 0; i < ascii.size(); ++i) to[i] = static_cast<char>(ascii[i]);
}

void FoldInto(std::u16string_view text, std::string& out) {
    std::u16string run;
    size_t i = 0;
    while (i < text.size()) {
        const size_t asciiStart = i;
        while (i < text.size() && text[i] < 0x80) ++i;
        if (i > asciiStart) AppendAscii(text.substr(asciiStart, i - asciiStart), out);
        if (i >= text.size()) break;

        size_t next = 0;
        const char32_t c = Decode(text, i, next);
        if (c == kLoneSurrogate) {
            out.push_back(kAnsiDefaultChar);
            i = next;
            continue;
        }
        if (AppendPlainFold(c, out)) {
            i = next;
            continue;
        }
        if (IsHanIdeograph(c)) {
            // Each ideograph is a syllable of its own.
            out.push_back(' ');
            AppendTransliterated(text.substr(i, next - i), out);
            out.push_back(' ');
            i = next;
            continue;
        }
        // A run of letters for ICU: up to the next character that is ASCII,
        // in the table, Han or a lone surrogate. Combining marks belong to the
        // run; the characters that vanish are left out of it.
        run.assign(text.substr(i, next - i));
        i = next;
        while (i < text.size() && text[i] >= 0x80) {
            const char32_t d = Decode(text, i, next);
            if (d == kLoneSurrogate || IsHanIdeograph(d) || IsFullwidthAscii(d)) break;
            if (std::optional<std::string_view> folded = FoldTableCharacter(d)) {
                if (!folded->empty()) break;
            } else {
                run.append(text.substr(i, next - i));
            }
            i = next;
        }
        AppendTransliterated(run, out);
    }
}

bool IsAscii(std::u16string_view text) {
    for (char16_t u : text)
        if (u >= 0x80) return false;
    return true;
}

}  // namespace

std::string FoldForWords(std::u16string_view text) {
    std::string out;
    out.reserve(text.size());
    FoldInto(text, out);
    return out;
}

std::string SearchBoxText(std::u16string_view typed) {
    if (IsAscii(typed)) return std::string(typed.begin(), typed.end());
    const std::u16string text = ComposeCanonical(typed);
    std::string out;
    out.reserve(text.size());
    size_t i = 0;
    while (i < text.size()) {
        const char16_t u = text[i];
        const uint8_t byte = Utf16UnitToAnsi(u);
        if (u == kAnsiDefaultChar || byte != kAnsiDefaultChar) {
            out.push_back(static_cast<char>(byte));
            ++i;
            continue;
        }
        // A run of characters the code page cannot hold, surrogates included.
        const size_t start = i;
        while (i < text.size() && text[i] != kAnsiDefaultChar &&
               Utf16UnitToAnsi(text[i]) == kAnsiDefaultChar)
            ++i;
        FoldInto(text.substr(start, i - start), out);
    }
    return out;
}
