// The search-term record: the bytes decoded as a record of terms, and the
// terms encoded again. A whole record comes back byte for byte; a cut one
// gives its whole terms and, when it ends inside a text, that text's bytes.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "search/search_term_cache.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::vector<CSearchTerm> terms;
    const bool whole = DecodeSearchTerms(data, data + size, &terms);
    const std::string again = EncodeSearchTerms(terms);
    if (whole && again.size() != size) __builtin_trap();
    // Cut inside a text, the encoding adds the missing zero byte.
    if (!whole && again.size() > size + 1) __builtin_trap();
    const size_t common = std::min(again.size(), size);
    if (common > 0 && std::memcmp(again.data(), data, common) != 0) __builtin_trap();
    return 0;
}
