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
