// Latin letters for the letters of other scripts, and canonical composition,
// by ICU: the transliteration "Any-Latin; Latin-ASCII" (Россия -> Rossia,
// Αθήνα -> Athena, 北 -> bei) and the composed form NFC (e + U+0301 -> é).
//
// An ICU transliterator takes tens of milliseconds to build and is not safe
// for concurrent use, so one is built once per process and each caller works
// on a copy taken from a shared pool (a copy costs microseconds and goes back
// to the pool after the call). Safe for concurrent use from any thread.
// ICU's libraries are loaded on the first call, not with the module.
#pragma once

#include <string>
#include <string_view>

// Appends the transliteration of text to out. False, with out unchanged, when
// ICU cannot give one (its libraries or data missing); the caller then treats the text as
// characters it cannot hold.
bool TransliterateToLatin(std::u16string_view text, std::u16string& out);

// text in canonical composition (NFC); text itself when ICU cannot compose it.
std::u16string ComposeCanonical(std::u16string_view text);
