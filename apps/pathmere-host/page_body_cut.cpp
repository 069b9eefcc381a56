// Cutting a page message's body while it is read (see page_body_cut.h).
#include "apps/pathmere-host/page_body_cut.h"

namespace {

bool IsHighSurrogateEscape(const std::string& escape) {
    // "\uD800" to "\uDBFF"
    if (escape.size() != 6) return false;
    const char a = static_cast<char>(escape[2] | 0x20), b = static_cast<char>(escape[3] | 0x20);
    return a == 'd' && (b == '8' || b == '9' || b == 'a' || b == 'b');
}

bool IsContinuationByte(char c) { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; }

}  // namespace

void CPageBodyCut::Feed(std::string_view piece, std::string* out) {
    for (char c : piece) {
        if (m_inString)
            InString(c, out);
        else
            Outside(c, out);
    }
}

void CPageBodyCut::Outside(char c, std::string* out) {
    out->push_back(c);
    switch (c) {
        case '{':
            ++m_depth;
            // Only the top-level object's opening brace, or a comma directly inside it, makes the
            // next string a key; a nested brace sets this false.
            m_expectKey = m_depth == 1;
            break;
        case '[':
            ++m_depth;
            break;
        case '}':
        case ']':
            --m_depth;
            break;
        case ',':
            m_expectKey = m_depth == 1;
            break;
        case ':':
            m_expectKey = false;
            break;
        case '"':
            m_inString = true;
            m_isKey = m_depth == 1 && m_expectKey;
            // The body is a depth-1 string that is a value and follows the key "html"; the key is
            // matched on its raw bytes, so an escaped spelling of html does not count.
            m_inBody = m_depth == 1 && !m_isKey && m_lastKey == "html";
            m_key.clear();
            break;
        default:
            break;
    }
}

void CPageBodyCut::InString(char c, std::string* out) {
    if (m_inBody) {
        BodyUnit(c, out);
        return;
    }
    out->push_back(c);
    if (m_escape) {
        m_escape = false;
    } else if (c == '\\') {
        m_escape = true;
    } else if (c == '"') {
        m_inString = false;
        if (m_isKey) m_lastKey = m_key;
        return;
    }
    // Only the first 8 bytes of a key are kept, backslashes included, which still tells "html"
    // apart from every longer key.
    if (m_isKey && m_key.size() < 8) m_key.push_back(c);
}

// One byte of the body. Kept bytes are counted by units (a character's
// UTF-8 sequence, an escape); once the kept units reach the limit, no
// further unit is kept.
void CPageBodyCut::BodyUnit(char c, std::string* out) {
    if (!m_unit.empty()) {  // inside an escape
        m_unit.push_back(c);
        if (m_unit.size() == 2) {
            if (c != 'u')
                m_hexLeft = 0;
            else
                m_hexLeft = 4;
        } else if (m_hexLeft > 0) {
            --m_hexLeft;
        }
        if (m_unit.size() >= 2 && m_hexLeft == 0) {
            std::string escape;
            escape.swap(m_unit);
            if (m_cutting) return;
            // A high surrogate is held back and appended only together with the next escape, so a
            // cut never falls between the two halves of a pair.
            if (IsHighSurrogateEscape(escape)) {
                m_highSurrogate = escape;  // kept only with its pair
                return;
            }
            out->append(m_highSurrogate).append(escape);
            m_kept += m_highSurrogate.size() + escape.size();
            m_highSurrogate.clear();
        }
        return;
    }
    if (c == '"') {  // the body's end
        if (!m_cutting) out->append(m_highSurrogate);
        m_highSurrogate.clear();
        out->push_back(c);
        m_inString = false;
        m_inBody = false;
        m_cutting = false;
        return;
    }
    const bool startsUnit = !IsContinuationByte(c);
    // The limit is checked only where a unit starts, held surrogate included, so a begun unit is
    // kept whole: with a keep of 10 and 9 bytes kept, a 3-byte character is kept, making 12.
    if (startsUnit && !m_cutting && m_kept + m_highSurrogate.size() >= m_keep) {
        m_cutting = true;
        m_cut = true;
        m_highSurrogate.clear();
    }
    if (c == '\\') {
        m_unit.push_back(c);
        return;
    }
    if (m_cutting) return;
    if (startsUnit && !m_highSurrogate.empty()) {  // an unpaired surrogate: kept as sent
        out->append(m_highSurrogate);
        m_kept += m_highSurrogate.size();
        m_highSurrogate.clear();
    }
    out->push_back(c);
    ++m_kept;
}
