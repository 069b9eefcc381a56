// Run-length coding of a PageMask; see mask_code.h.
#include "dictionary/mask_code.h"

#include <bit>
#include <cstdint>

#include "platform/le_coding.h"

namespace {

// Writes `gap` clear numbers as 255-byte continuations plus the last byte.
// With `closesOnSet` the last byte also covers the set number that follows,
// so it is written even when it is 0; a trailing gap writes no 0 byte.
void AppendGap(int gap, bool closesOnSet, std::string& out) {
    while (gap >= 255) {
        out.push_back(static_cast<char>(255));
        gap -= 255;
    }
    if (closesOnSet || gap > 0) out.push_back(static_cast<char>(gap));
}

}  // namespace

void AppendMaskCode(const PageMask& mask, std::string& out) {
    int next = 0;  // first number not yet covered
    for (int w = 0; w < PageMask::kWords; ++w) {
        uint32_t bits = mask.Word(w);
        while (bits) {
            const int n = w * 32 + std::countr_zero(bits);
            bits &= bits - 1;
            AppendGap(n - next, true, out);
            next = n + 1;
        }
    }
    AppendGap(PageMask::kBits - next, false, out);
}

bool ReadMaskCode(const uint8_t** p, const uint8_t* end, const PageMask& filter, PageMask* out) {
    PageMask mask;
    int i = 0;
    while (i < PageMask::kBits) {
        uint8_t b = 0;
        if (!le::GetByte(p, end, &b)) return false;
        if (i + b > PageMask::kBits) return false;
        i += b;
        if (i == PageMask::kBits) break;
        if (b != 255) mask.Set(i++);
    }
    *out = mask & filter;
    return true;
}
