// The keys of a dictionary group in a page store bucket: the pages record
// "u<N>" and its sibling, the words record "<N>". The one place that spells
// them; the page-name file of a group is named after its pages record key.
#pragma once

#include <cstdint>
#include <string>

// The first byte of every pages record key.
inline constexpr char kPagesKeyMark = 'u';

// The ending of a group's page-name file, "<bucket>_<pages key>.ini".
inline constexpr char kPageNameExtension[] = ".ini";
// The ending of its sums file, "<bucket>_<pages key>.sums" (page_name_sums.h).
inline constexpr char kPageNameSumsExtension[] = ".sums";

inline bool IsPagesKey(const char* key) { return key[0] == kPagesKeyMark; }

// The words record key of a pages record key: the key without its "u".
std::string WordsKeyOf(const std::string& pagesKey);
// The pages record key of a words record key: "u" and the key.
std::string PagesKeyOf(const std::string& wordsKey);
// The pages record key of group number n: "u<n>".
std::string PagesKeyOfGroup(int32_t number);
// The decimal number after the "u" of a pages record key: digits up to the
// first non-digit, none giving 0; a number past INT32_MAX counts as INT32_MAX.
int32_t GroupNumberOf(const char* pagesKey);
