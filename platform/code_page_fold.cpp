// The fold table (see code_page_fold.h).
#include "platform/code_page_fold.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <iterator>

#include "platform/code_page.h"

namespace {

// The folds of U+0080..U+00FF. A non-word character keeps its own byte.
constexpr std::array<const char*, 128> kLatin1 = {
    // U+0080..U+009F: the C1 controls separate words.
    " ", " ", " ", " ", " ", " ", " ", " ", " ", " ", " ", " ", " ", " ", " ", " ",  //
    " ", " ", " ", " ", " ", " ", " ", " ", " ", " ", " ", " ", " ", " ", " ", " ",  //
    // U+00A0 no-break space, ¡ ¢ £ ¤ ¥ ¦ §
    " ", "!", " ", "\xA3", "\xA4", "\xA5", "\xA6", "\xA7",
    // ¨ © ª « ¬ soft hyphen ® ¯
    "\xA8", "\xA9", "\xAA", "\"", "\xAC", "", "\xAE", "\xAF",
    // ° ± ² ³ ´ µ ¶ ·
    "\xB0", "\xB1", "\xB2", "\xB3", "'", "\xB5", "\xB6", "\xB7",
    // ¸ ¹ º » ¼ ½ ¾ ¿
    "\xB8", "\xB9", "\xBA", "\"", "\xBC", "\xBD", "\xBE", "\xBF",
    // À Á Â Ã Ä Å Æ Ç È É Ê Ë Ì Í Î Ï
    "A", "A", "A", "A", "A", "A", "AE", "C", "E", "E", "E", "E", "I", "I", "I", "I",  //
    // Ð Ñ Ò Ó Ô Õ Ö × Ø Ù Ú Û Ü Ý Þ ß
    "D", "N", "O", "O", "O", "O", "O", "\xD7", "O", "U", "U", "U", "U", "Y", "TH", "ss",  //
    // à á â ã ä å æ ç è é ê ë ì í î ï
    "a", "a", "a", "a", "a", "a", "ae", "c", "e", "e", "e", "e", "i", "i", "i", "i",  //
    // ð ñ ò ó ô õ ö ÷ ø ù ú û ü ý þ ÿ
    "d", "n", "o", "o", "o", "o", "o", "\xF7", "o", "u", "u", "u", "u", "y", "th", "y",  //
};

struct Fold {
    char32_t c;
    const char* text;
};

// The folds of the other characters of the code page, of the typographic
// punctuation and of the spaces and invisible characters, sorted by
// character.
constexpr Fold kOthers[] = {
    {0x0152, "OE"},  {0x0153, "oe"}, {0x0160, "S"},  {0x0161, "s"},   // Œ œ Š š
    {0x0178, "Y"},   {0x017D, "Z"},  {0x017E, "z"},  {0x0192, "f"},   // Ÿ Ž ž ƒ
    {0x02C6, "^"},   {0x02DC, "~"},                                   // ˆ ˜
    {0x1680, " "},                                                    // Ogham space
    {0x2000, " "},   {0x2001, " "},  {0x2002, " "},  {0x2003, " "},   // en and em spaces ...
    {0x2004, " "},   {0x2005, " "},  {0x2006, " "},  {0x2007, " "},   //
    {0x2008, " "},   {0x2009, " "},  {0x200A, " "},                   // ... hair space
    {0x200B, ""},    {0x200C, ""},   {0x200D, ""},                    // zero-width characters
    {0x2010, "-"},   {0x2011, "-"},  {0x2012, "-"},  {0x2013, "-"},   // hyphens, ‒ –
    {0x2014, "-"},   {0x2015, "-"},                                   // — ―
    {0x2018, "'"},   {0x2019, "'"},  {0x201A, "'"},  {0x201B, "'"},   // ‘ ’ ‚ ‛
    {0x201C, "\""},  {0x201D, "\""}, {0x201E, "\""}, {0x201F, "\""},  // “ ” „ ‟
    {0x2020, " "},   {0x2021, " "},  {0x2022, " "},                   // † ‡ •
    {0x2026, "..."},                                                  // …
    {0x2028, " "},   {0x2029, " "},  {0x202F, " "},                   // line, paragraph, narrow
    {0x2030, "%"},                                                    // ‰
    {0x2032, "'"},   {0x2033, "\""},                                  // ′ ″
    {0x2039, "'"},   {0x203A, "'"},                                   // ‹ ›
    {0x205F, " "},                                                    // medium space
    {0x2060, ""},    {0x2061, ""},   {0x2062, ""},   {0x2063, ""},    // word joiner, invisible
    {0x2064, ""},                                                     // operators
    {0x20AC, " "},                                                    // €
    {0x2122, " "},                                                    // ™
    {0x2212, "-"},                                                    // minus sign
    {0x3000, " "},                                                    // ideographic space
    {0xFEFF, ""},                                                     // zero-width no-break space
};

constexpr bool IsSorted() {
    for (size_t i = 1; i < std::size(kOthers); ++i)
        if (kOthers[i - 1].c >= kOthers[i].c) return false;
    return true;
}
static_assert(IsSorted());

}  // namespace

std::optional<std::string_view> FoldTableCharacter(char32_t c) {
    if (c < 0x80) return std::nullopt;  // ASCII is copied by the caller
    if (c <= 0xFF) return std::string_view(kLatin1[c - 0x80]);
    // The letters of most scripts lie between the table's entries.
    if ((c > 0x02DC && c < 0x1680) || (c > 0x3000 && c < 0xFEFF)) return std::nullopt;
    const Fold* end = std::end(kOthers);
    const Fold* at = std::lower_bound(std::begin(kOthers), end, c,
                                      [](const Fold& f, char32_t v) { return f.c < v; });
    if (at == end || at->c != c) return std::nullopt;
    return std::string_view(at->text);
}

std::string FoldCodePageForWords(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (char b : text) {
        const char16_t c = AnsiToUtf16Unit(static_cast<uint8_t>(b));
        if (c < 0x80)
            out.push_back(b);
        else
            out.append(*FoldTableCharacter(c));  // the table holds every character of the code page
    }
    return out;
}
