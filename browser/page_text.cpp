// The HTML walk and the word splitter of page capture (see page_text.h).
#include "browser/page_text.h"

#include <cstdint>
#include <string>

#include "platform/word_fold.h"
#include "services/error_log.h"

namespace {

bool IsJoiner(char c) { return c == '_' || c == '.'; }

// Offers the parts of a joined word (pg_stat_activity, os.path.join): each
// stretch between joiners of two bytes or more, when the run holds a joiner.
void OfferParts(const char* run, int length, IPageWordSink& sink) {
    int start = 0;
    bool joined = false;
    for (int k = 0; k <= length; ++k) {
        if (k < length && !IsJoiner(run[k])) continue;
        joined = joined || k < length;
        if (joined && k - start >= 2 && (start > 0 || k < length) &&
            !sink.AddPageWord(run + start, k - start))
            LogError("Cannot add word %d", 597);
        start = k + 1;
    }
}

// Offers one run of word characters: every prefix closed by "." or "," at
// position 2 or later, then the whole run unless such a prefix closed it,
// then the parts of a joined word.
void OfferRun(const char* run, int length, IPageWordSink& sink) {
    int last = 0;
    for (int k = 2; k < length; ++k) {
        if (run[k] != '.' && run[k] != ',') continue;
        if (!sink.AddPageWord(run, k)) LogError("Cannot add word %d", 576);
        last = k + 1;
    }
    if (length >= 2 && length > last) {
        if (!sink.AddPageWord(run, length)) LogError("Cannot add word %d", 595);
    }
    OfferParts(run, length, sink);
}

// True when the count bytes of text from at equal lower (lower-case ASCII),
// ignoring ASCII case. Never reads at or beyond length.
bool MatchesIgnoringCase(const uint8_t* text, size_t length, size_t at, const char* lower,
                         size_t count) {
    if (at > length || length - at < count) return false;
    for (size_t j = 0; j < count; ++j)
        if (letters::FoldCase(text[at + j]) != static_cast<uint8_t>(lower[j])) return false;
    return true;
}

// The chunk of running text between separators: 255 characters at most.
class CChunk {
  public:
    explicit CChunk(IPageWordSink& sink) : m_sink(sink) {}
    void Append(uint8_t b) {
        if (m_length < kChunkBufferBytes - 1) m_bytes[m_length++] = static_cast<char>(b);
    }
    void Flush() {
        if (m_length == 0) return;
        m_bytes[m_length] = '\0';
        SplitWords(m_bytes, m_length, m_sink);
        m_length = 0;
    }

  private:
    IPageWordSink& m_sink;
    char m_bytes[kChunkBufferBytes];
    size_t m_length = 0;
};

// The letter table's "is word character", looked up once per byte value so
// that the splitter tests a byte with one load.
struct CWordCharacters {
    CWordCharacters() {
        for (int b = 0; b < 256; ++b) isWord[b] = letters::IsWordCharacter(static_cast<uint8_t>(b));
    }
    bool isWord[256];
};

const CWordCharacters& WordCharacters() {
    static const CWordCharacters table;
    return table;
}

}  // namespace

void SplitWords(const char* text, size_t length, IPageWordSink& sink) {
    const auto* p = reinterpret_cast<const uint8_t*>(text);
    const bool* isWord = WordCharacters().isWord;
    size_t i = 0;
    while (i < length) {
        if (!isWord[p[i]]) {
            ++i;
            continue;
        }
        const size_t start = i;
        while (i < length && isWord[p[i]]) ++i;
        size_t runLength = i - start;
        if (runLength > kMaxRunBytes) runLength = kMaxRunBytes;
        OfferRun(text + start, static_cast<int>(runLength), sink);
    }
}

void StripHtmlText(const char* text, size_t length, IPageWordSink& sink) {
    const auto* p = reinterpret_cast<const uint8_t*>(text);
    bool inScript = false, inQuote = false, inComment = false, inTag = false, inEntity = false;
    size_t tagStart = 0;  // position of the last '<' seen
    CChunk chunk(sink);
    for (size_t i = 0; i < length; ++i) {
        const uint8_t b = p[i];
        if (inScript) {
            if (inQuote) {
                if (b == '"') inQuote = false;
            } else if (b == '"') {
                inQuote = true;
            } else if (b == '<') {
                tagStart = i;
            } else if (b == '>' && MatchesIgnoringCase(p, length, tagStart, "</script", 8)) {
                inScript = false;
            }
        } else if (inComment) {
            // The dashes of the opening "<!--" count: "<!-->" ends at once.
            if (b == '>' && i >= 2 && p[i - 1] == '-' && p[i - 2] == '-') inComment = false;
        } else if (!inTag) {
            if (b == '<') {
                chunk.Flush();
                if (length - i > 3 && p[i + 1] == '!' && p[i + 2] == '-' && p[i + 3] == '-') {
                    inComment = true;
                    i += 3;  // the whole "<!--" is consumed
                } else {
                    tagStart = i;
                    inTag = true;
                }
            } else if (inEntity) {
                if (b == ';') inEntity = false;
            } else if (b == '&') {
                inEntity = true;
            } else if (b <= 0x20) {
                chunk.Flush();
            } else {
                chunk.Append(b);
            }
        } else {
            if (inQuote) {
                if (b == '"') inQuote = false;
            } else if (b == '"') {
                inQuote = true;
            } else if (b == '>') {
                inTag = false;
                if (MatchesIgnoringCase(p, length, tagStart, "<script", 7)) inScript = true;
            }
        }
    }
    chunk.Flush();
}

void StripHtml(std::u16string_view html, IPageWordSink& sink) {
    const std::string text = FoldForWords(html);
    StripHtmlText(text.data(), text.size(), sink);
}
