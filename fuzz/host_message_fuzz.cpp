// The browser host's message decoder: the bytes as one request's JSON, read
// whole, and read as a large frame is, through the body cut (the first byte
// chooses how much of a body is kept and the size of the pieces).
#include <cstdint>
#include <string>
#include <string_view>

#include "apps/pathmere-host/host_request.h"
#include "apps/pathmere-host/page_body_cut.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    DecodeRequest(bytes);
    if (size == 0) return 0;
    const size_t keep = data[0] & 0x3F;
    const size_t piece = (data[0] >> 6) + 1;
    CPageBodyCut cut(keep);
    std::string kept;
    for (size_t at = 1; at < size; at += piece) cut.Feed(bytes.substr(at, piece), &kept);
    DecodeRequest(kept);
    return 0;
}
