// The fold that words are made from: text as a person types it on a
// keyboard, in 8-bit text of the code page (platform/code_page.h).
//
//   - Typographic punctuation becomes its keyboard form: ‘ ’ ‚ ‛ ′ ‹ › -> ',
//     “ ” „ ‟ ″ « » -> ", the dashes and the minus sign -> -, … -> ...; the
//     no-break space and the other Unicode spaces -> a space; the soft
//     hyphen, the zero-width characters, and combining marks and variation
//     selectors after a Latin letter vanish.
//   - Latin letters with diacritics become their base letters (é -> e,
//     ß -> ss, æ -> ae, ø -> o, ł -> l, þ -> th).
//   - Letters of other scripts are transliterated to Latin by ICU (Россия ->
//     Rossia, Αθήνα -> Athena); every Han ideograph gives its own syllable,
//     set apart by blanks (北京 -> " bei  jing ").
//   - Fullwidth ASCII becomes ASCII.
//   - What is left that the code page's word characters cannot hold becomes
//     "?" (not a word character): emoji, lone surrogates, symbols.
//
// The word characters of a folded text are ASCII only. The result grows to
// whatever length the fold gives; nothing is cut. Pure ASCII takes a fast
// path. Safe for concurrent use from any thread.
#pragma once

#include <string>
#include <string_view>

#include "platform/code_page_fold.h"  // FoldCodePageForWords: the fold of a search text

// How the fold sees a character beyond its table (code_page_fold.h), so that
// a fold made elsewhere (the extension's marks) cuts text as this one does:
// a combining mark or variation selector belongs to the character before it;
// each Han ideograph is transliterated on its own; fullwidth ASCII becomes
// ASCII (c - 0xFEE0).
bool IsFoldCombiningMark(char32_t c);
bool IsHanIdeograph(char32_t c);
bool IsFullwidthAscii(char32_t c);

// The folded 8-bit text of UTF-16 text: a page's title and body.
std::string FoldForWords(std::u16string_view text);

// Text typed into the search box as the box holds it: every character the
// code page can hold stays as typed (after canonical composition, so that
// e + U+0301 is é); each run of characters it cannot hold is folded as above.
std::string SearchBoxText(std::u16string_view typed);
