// The pages record reader: the bytes as a pages record, read with and
// without expiry, then written back and read again.
#include <cstdint>
#include <string>

#include "dictionary/dictionary.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    for (bool expire : {false, true}) {
        CDictionary dictionary;
        const uint8_t* p = data;
        if (!dictionary.ReadPages(&p, data + size, expire, kNoPageKey)) continue;
        std::string bytes;
        if (!dictionary.WritePages(&bytes, PageMask::Full())) continue;
        CDictionary again;
        const auto* q = reinterpret_cast<const uint8_t*>(bytes.data());
        if (!again.ReadPages(&q, q + bytes.size(), false, kNoPageKey)) __builtin_trap();
    }
    CDictionary keys;
    const uint8_t* p = data;
    int position = -1;
    keys.ReadPageKeys(&p, data + size, 12345u, &position);
    return 0;
}
