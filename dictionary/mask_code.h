// The run-length code of a PageMask in the words record. Read from mask
// number 0 upward, each byte b stands for b clear numbers followed, when b is
// not 255, by one set number; 255 continues a long gap without a set number.
// The code ends as soon as 256 numbers are covered. The empty mask is 255, 1;
// {0} is 0, 255; the full mask is 256 bytes of 0.
#pragma once

#include <cstdint>
#include <string>

#include "dictionary/page_mask.h"

// Appends the code of mask to out (1 to 256 bytes).
void AppendMaskCode(const PageMask& mask, std::string& out);

// Decodes one code from *p (never past end), moves *p past the bytes it
// examined and stores the mask ANDed with filter in *out. Fails when the view
// ends inside the code or a byte runs past number 255.
bool ReadMaskCode(const uint8_t** p, const uint8_t* end, const PageMask& filter, PageMask* out);

// Steps over one code as ReadMaskCode reads it; false where it fails.
inline __attribute__((always_inline)) bool SkipMaskCode(const uint8_t** p, const uint8_t* end) {
    int i = 0;
    const uint8_t* q = *p;
    // Each byte covers one number at least, so a code ends or fails within
    // kBits bytes: with that many left, no byte needs the end check.
    if (end - q >= PageMask::kBits) {
        for (;;) {
            const uint8_t b = *q++;
            i += b;
            if (i >= PageMask::kBits) {
                if (i > PageMask::kBits) return false;
                break;
            }
            if (b != 255 && ++i == PageMask::kBits) break;
        }
        *p = q;
        return true;
    }
    while (i < PageMask::kBits) {
        if (q == end) return false;
        const uint8_t b = *q++;
        if (i + b > PageMask::kBits) return false;
        i += b;
        if (i == PageMask::kBits) break;
        if (b != 255) ++i;
    }
    *p = q;
    return true;
}
