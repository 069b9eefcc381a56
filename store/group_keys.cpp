// Spelling the keys of a dictionary group. See group_keys.h.
#include "store/group_keys.h"

#include <cstdio>

std::string WordsKeyOf(const std::string& pagesKey) {
    // A key that does not start with the mark comes back unchanged: "u12" gives "12", "" gives "".
    return pagesKey.empty() || pagesKey.front() != kPagesKeyMark ? pagesKey : pagesKey.substr(1);
}

std::string PagesKeyOf(const std::string& wordsKey) { return kPagesKeyMark + wordsKey; }

std::string PagesKeyOfGroup(int32_t number) { return PagesKeyOf(std::to_string(number)); }

int32_t GroupNumberOf(const char* pagesKey) {
    int64_t n = 0;
    // The first byte is skipped unread: "u12x" gives 12, and "u" gives 0.
    for (const char* p = pagesKey + 1; *p >= '0' && *p <= '9'; ++p) {
        n = n * 10 + (*p - '0');
        if (n > INT32_MAX) return INT32_MAX;
    }
    return static_cast<int32_t>(n);
}
