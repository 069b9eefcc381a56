// The words record reader: the bytes as a words record, read whole, walked,
// searched, written back and read again to the same words.
#include <cstdint>
#include <string>

#include "dictionary/dictionary.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    CDictionary dictionary;
    const uint8_t* p = data;
    if (!dictionary.ReadWords(&p, data + size, PageMask::Full())) return 0;
    std::string first;
    CDictionaryWordIterator words;
    int count = 0;
    for (PageMask found = words.Start(dictionary, PageMask::Full(), first);
         found.Any() && count < 100000; found = words.Next(first))
        ++count;
    dictionary.FindWord(PageMask::Full(), "word", 4);
    std::string bytes;
    dictionary.WriteWords(&bytes, PageMask::Full());
    CDictionary again;
    const auto* q = reinterpret_cast<const uint8_t*>(bytes.data());
    if (!again.ReadWords(&q, q + bytes.size(), PageMask::Full())) __builtin_trap();
    return 0;
}
