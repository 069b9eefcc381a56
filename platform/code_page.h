// The system's 8-bit ("ANSI") code page: Windows-1252, converted by a table of
// Pathmere's own in both directions. Bytes 0x00..0x7F and 0xA0..0xFF are the
// code points of the same value; 0x80..0x9F follow the table in code_page.cpp,
// where the five unassigned bytes 0x81, 0x8D, 0x8F, 0x90 and 0x9D stand for
// the C1 controls of the same value. A character the code page cannot hold
// (and every surrogate, paired or lone) becomes "?"; there is no best-fit
// mapping. Pure functions: safe for concurrent use from any thread.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

// The replacement for a character Windows-1252 cannot represent. It is not a
// word character.
constexpr char kAnsiDefaultChar = '?';

// The output buffer that always holds the 8-bit form of a UTF-16 text of
// utf16Length code units together with its terminating zero byte: twice the
// UTF-16 length plus 2 bytes.
constexpr size_t AnsiBufferBytes(size_t utf16Length) { return 2 * utf16Length + 2; }

// One character each way. Utf16UnitToAnsi gives kAnsiDefaultChar for a unit
// Windows-1252 cannot represent, including every surrogate.
uint8_t Utf16UnitToAnsi(char16_t unit);
char16_t AnsiToUtf16Unit(uint8_t byte);

// Converts length UTF-16 code units into out[0 .. capacity) and terminates the
// result with a zero byte; returns the number of bytes before that zero. A
// surrogate pair gives one "?". A buffer of AnsiBufferBytes(length) always
// holds the whole text; a smaller one receives what fits, cut between
// characters. Nothing is written when capacity is 0. text may be null when
// length is 0.
size_t Utf16ToAnsi(const char16_t* text, size_t length, char* out, size_t capacity);

// The same conversion into a string of exactly the converted length.
std::string Utf16ToAnsi(std::u16string_view text);

// 8-bit text to UTF-16: one code unit per byte.
std::u16string AnsiToUtf16(std::string_view text);
