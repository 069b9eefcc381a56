// BSTR allocation: the byte length, the characters and a closing zero in
// one malloc block (see com_base.h).
#include <cstdlib>

#include "platform/com/com_base.h"

BSTR SysAllocStringLen(const OLECHAR* text, uint32_t length) {
    // Refuses lengths whose block could pass 0x7FFFFFFF bytes, returning null as a failed
    // allocation does.
    if (length > (0x7FFFFFFFu - 8) / sizeof(OLECHAR)) return nullptr;
    // Example: length 3 asks for 4 + 4 * 2 = 12 bytes: the prefix, three characters and the
    // closing zero.
    auto* block = static_cast<uint8_t*>(std::malloc(4 + (length + 1) * sizeof(OLECHAR)));
    if (!block) return nullptr;
    // The prefix counts bytes, not characters: 3 characters store 6, which SysStringLen divides
    // back to 3.
    uint32_t bytes = length * static_cast<uint32_t>(sizeof(OLECHAR));
    std::memcpy(block, &bytes, 4);
    auto* chars = reinterpret_cast<OLECHAR*>(block + 4);
    // A null text gives a zero-filled string of the requested length.
    if (text)
        std::memcpy(chars, text, length * sizeof(OLECHAR));
    else
        std::memset(chars, 0, length * sizeof(OLECHAR));
    chars[length] = 0;
    // The caller gets the character pointer; SysStringLen and SysFreeString step back 4 bytes to
    // reach the prefix.
    return chars;
}

BSTR SysAllocString(const OLECHAR* text) {
    if (!text) return nullptr;
    uint32_t n = 0;
    while (text[n]) ++n;
    return SysAllocStringLen(text, n);
}

BSTR SysTruncateString(BSTR text, uint32_t length) {
    if (!text || length >= SysStringLen(text)) return text;
    text[length] = 0;
    const uint32_t bytes = length * static_cast<uint32_t>(sizeof(OLECHAR));
    auto* block = reinterpret_cast<uint8_t*>(text) - 4;
    std::memcpy(block, &bytes, 4);
    // Should the system refuse to shrink the block, the larger one stays valid.
    auto* smaller = static_cast<uint8_t*>(std::realloc(block, 4 + (length + 1) * sizeof(OLECHAR)));
    return reinterpret_cast<OLECHAR*>((smaller ? smaller : block) + 4);
}

void SysFreeString(BSTR text) {
    if (text) std::free(reinterpret_cast<uint8_t*>(text) - 4);
}

uint32_t SysStringLen(BSTR text) {
    if (!text) return 0;
    uint32_t bytes;
    std::memcpy(&bytes, reinterpret_cast<uint8_t*>(text) - 4, 4);
    return bytes / static_cast<uint32_t>(sizeof(OLECHAR));
}
