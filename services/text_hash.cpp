/*
 * Hashes NUL-terminated text two ways: a position-weighted sum that picks buckets and a
 * shift-and-fold hash for page keys, each reading bytes sign-extended.
 */
#include "services/text_hash.h"

uint32_t BucketHash(const char* text) {
    uint32_t sum = 0;
    uint32_t factor = 6293815u;
    uint32_t position = 1;
    for (const char* p = text; *p; ++p) {
        uint32_t c = static_cast<uint32_t>(static_cast<int32_t>(static_cast<signed char>(*p)));
        // For "ab" with F = 6293815 this gives 'a'*1*F + 'b'*2*F*F, modulo 2^32.
        sum += c * position * factor;
        factor *= 6293815u;
        ++position;
    }
    return sum;
}

uint32_t PageKeyHash(const char* text) {
    uint32_t h = 0;
    for (const char* p = text; *p; ++p) {
        uint32_t c = static_cast<uint32_t>(static_cast<int32_t>(static_cast<signed char>(*p)));
        h = (h << 4) + c;
        uint32_t g = h & 0xF0000000u;
        // Folds the top four bits into bits 4 to 7 and clears them, so every non-empty result is
        // below 2^28.
        if (g != 0) h = h ^ (g >> 24) ^ g;
    }
    return h;
}
