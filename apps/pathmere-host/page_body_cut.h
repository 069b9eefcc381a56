// CPageBodyCut: a filter over the JSON text of one message, fed in pieces as
// it is read, that keeps at most a given number of bytes of the message's
// top-level "html" text and everything else as it is. So a page message far
// larger than Pathmere keeps of a body is never held whole: the host reads a
// large frame through this filter in small pieces, and what it decodes is
// the message with the body cut. The cut falls between characters: never
// inside a UTF-8 sequence or an escape, never between the two escapes of a
// surrogate pair. Text that is not JSON passes through and fails in the
// decoder as before.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "apps/common/page_body_limit.h"

class CPageBodyCut {
  public:
    explicit CPageBodyCut(size_t keep = kMaxPageBodyBytes) : m_keep(keep) {}

    // Appends to *out what is kept of piece, the next bytes of the message.
    void Feed(std::string_view piece, std::string* out);
    // True once the body was cut.
    bool Cut() const { return m_cut; }

  private:
    void Outside(char c, std::string* out);
    void InString(char c, std::string* out);
    void BodyUnit(char c, std::string* out);

    const size_t m_keep;
    int m_depth = 0;
    bool m_expectKey = false;  // the next string at depth 1 is a key
    bool m_inString = false;
    bool m_isKey = false;
    bool m_inBody = false;  // inside the value of the top-level "html"
    bool m_escape = false;  // after a backslash
    int m_hexLeft = 0;      // hex digits of a \u escape still to come
    std::string m_key;      // the current key, its first bytes
    std::string m_lastKey;
    size_t m_kept = 0;  // bytes of the body kept
    bool m_cut = false;
    bool m_cutting = false;       // the rest of this body is dropped
    std::string m_unit;           // an escape being read
    std::string m_highSurrogate;  // a kept \uD800-\uDBFF escape, waiting for its pair
};
