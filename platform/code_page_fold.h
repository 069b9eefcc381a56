// The fold table of the word fold (platform/word_fold.h): the keyboard forms
// and base letters of every character of the 8-bit code page, of the
// typographic punctuation, spaces and invisible characters beyond it, and the
// fold of 8-bit text that the words of a search text are made from. No ICU:
// the programs that load the module link it to see a search text's words as
// the module will. Pure functions: safe for concurrent use.
#pragma once

#include <optional>
#include <string>
#include <string_view>

// The fold of c when the table holds it (an empty text for a character that
// vanishes), or nothing. ASCII is not in the table: it folds to itself. Every
// character of the code page beyond ASCII is in the table.
std::optional<std::string_view> FoldTableCharacter(char32_t c);

// 8-bit text in the code page, folded as a page's text is: every byte beyond
// ASCII by the table. For any UTF-16 text t, FoldCodePageForWords(
// SearchBoxText(t)) gives the words of FoldForWords(t) (word_fold.h).
std::string FoldCodePageForWords(std::string_view text);
