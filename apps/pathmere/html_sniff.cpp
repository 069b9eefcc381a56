// The first-bytes test for HTML (see html_sniff.h).
#include "apps/pathmere/html_sniff.h"

#include <cctype>
#include <string>

namespace {

// The openings a browser takes as HTML, in upper case; each must be followed
// by a blank or ">" (the comment opening by anything).
constexpr std::string_view kTagOpenings[] = {
    "<!DOCTYPE HTML", "<HTML", "<HEAD",  "<SCRIPT", "<IFRAME", "<H1",   "<DIV", "<FONT",
    "<TABLE",         "<A",    "<STYLE", "<TITLE",  "<B",      "<BODY", "<BR",  "<P",
};
constexpr std::string_view kCommentOpening = "<!--";
// Only the first bytes are looked at, as a browser does.
constexpr size_t kSniffedBytes = 1445;

bool StartsWithIgnoringCase(std::string_view text, std::string_view upper) {
    if (text.size() < upper.size()) return false;
    for (size_t i = 0; i < upper.size(); ++i)
        if (std::toupper(static_cast<unsigned char>(text[i])) != upper[i]) return false;
    return true;
}

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\f' || c == '\r'; }

std::string_view WithoutByteOrderMark(std::string_view bytes) {
    for (std::string_view mark : {std::string_view("\xEF\xBB\xBF"), std::string_view("\xFF\xFE"),
                                  std::string_view("\xFE\xFF")})
        if (bytes.substr(0, mark.size()) == mark) return bytes.substr(mark.size());
    return bytes;
}

}  // namespace

bool SniffsAsHtml(std::string_view bytes) {
    std::string_view text = WithoutByteOrderMark(bytes.substr(0, kSniffedBytes));
    // A page saved as UTF-16 shows its tags between zero bytes.
    std::string narrow;
    if (text.size() >= 2 && (text[0] == '\0' || text[1] == '\0')) {
        for (char c : text)
            if (c != '\0') narrow.push_back(c);
        text = narrow;
    }
    while (!text.empty() && IsBlank(text.front())) text.remove_prefix(1);
    if (text.substr(0, kCommentOpening.size()) == kCommentOpening) return true;
    for (std::string_view opening : kTagOpenings) {
        if (!StartsWithIgnoringCase(text, opening)) continue;
        if (text.size() > opening.size() &&
            (IsBlank(text[opening.size()]) || text[opening.size()] == '>'))
            return true;
    }
    return false;
}
