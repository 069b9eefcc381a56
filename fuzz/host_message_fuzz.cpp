// The browser host's message decoder: the bytes as one request's JSON.
#include <cstdint>
#include <string_view>

#include "apps/pathmere-host/host_request.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    DecodeRequest(std::string_view(reinterpret_cast<const char*>(data), size));
    return 0;
}
