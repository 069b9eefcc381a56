// UTF-8 <-> UTF-16, for the browser's messages (JSON is UTF-8; the browser
// interfaces carry UTF-16). Decoding never fails: each maximal ill-formed
// subsequence of the UTF-8 input becomes one U+FFFD (overlong forms, encoded
// surrogates, values above U+10FFFF and cut sequences included). Encoding
// writes a lone surrogate as U+FFFD. Pure functions: safe for concurrent use.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

constexpr char16_t kReplacementCharacter = 0xFFFD;

std::u16string Utf8ToUtf16(std::string_view text);
// Decodes text into out, which has room for text.size() units: decoding
// never gives more UTF-16 units than it reads bytes (a four-byte sequence
// gives two). Returns the units written.
size_t DecodeUtf8(std::string_view text, char16_t* out);
std::string Utf16ToUtf8(std::u16string_view text);
