// The run-length code of a PageMask in the words record. Read from mask
// number 0 upward, each byte b stands for b clear numbers followed, when b is
// not 255, by one set number; 255 continues a long gap without a set number.
// The code ends as soon as 256 numbers are covered. The empty mask is 255, 1;
// {0} is 0, 255; the full mask is 256 bytes of 0.
#pragma once

#include <string>

#include "dictionary/page_mask.h"

class CBlobStream;
namespace records {
class RecordReader;
}

// Appends the code of mask to out (1 to 256 bytes).
void AppendMaskCode(const PageMask& mask, std::string& out);

// Reads one code from the stream and stores it ANDed with filter in *out.
// Fails on a short read or a byte that runs past number 255.
bool ReadMaskCode(CBlobStream& in, const PageMask& filter, PageMask* out);
// The same through a record reader (the in-place form the records use).
bool ReadMaskCode(records::RecordReader& in, const PageMask& filter, PageMask* out);
