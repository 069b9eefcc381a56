// The search text of a command's operands (see search_operands.h).
#include "apps/pathmere/search_operands.h"

#include <cstdint>

#include "platform/code_page_fold.h"
#include "services/public_names.h"

// A blank goes before each word once the text is non-empty, so {"a", "b"} gives "a b", while a
// leading empty word adds nothing.
std::string JoinOperands(const std::vector<std::string>& operands) {
    std::string text;
    for (const std::string& word : operands) {
        if (!text.empty()) text += ' ';
        text += word;
    }
    return text;
}

// Only blank, tab, CR and LF count as blanks; the empty text also gives true, since npos is
// returned.
bool IsBlankText(const std::string& text) {
    return text.find_first_not_of(" \t\r\n") == std::string::npos;
}

// Bytes are judged after folding, so the first folded byte that is a search word byte decides.
bool HoldsWord(const std::string& toolbarText) {
    for (char c : FoldCodePageForWords(toolbarText))
        if (IsSearchWordByte(static_cast<uint8_t>(c))) return true;
    return false;
}
