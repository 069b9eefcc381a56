// The search-term record: the bytes decoded as a record of terms.
#include <cstdint>
#include <vector>

#include "search/search_term_cache.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::vector<CSearchTerm> terms;
    DecodeSearchTerms(data, data + size, &terms);
    size_t bytes = 0;
    for (const CSearchTerm& term : terms) bytes += 5 + term.text.size();
    if (bytes > size) __builtin_trap();
    return 0;
}
