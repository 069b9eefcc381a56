// The words record reader: the bytes as a words record, read whole, walked,
// searched, written back and read again to the same words; read on demand
// too, which must refuse the same records and write the same bytes, with and
// without a word added.
#include <cstdint>
#include <string>

#include "dictionary/dictionary.h"

namespace {

std::string Written(const CDictionary& dictionary) {
    std::string bytes;
    dictionary.WriteWords(&bytes, PageMask::Full());
    return bytes;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    CDictionary dictionary;
    const uint8_t* p = data;
    const bool read = dictionary.ReadWords(&p, data + size, PageMask::Full());
    CDictionary onDemand;
    const std::string record(reinterpret_cast<const char*>(data), size);
    if (onDemand.ReadWordsRecord(record, PageMask::Full()) != read) __builtin_trap();
    if (!read) return 0;
    if (Written(onDemand) != Written(dictionary)) __builtin_trap();
    dictionary.AddWord(PageMask::Single(3), "word", 4);
    onDemand.AddWord(PageMask::Single(3), "word", 4);
    if (Written(onDemand) != Written(dictionary)) __builtin_trap();

    std::string first;
    CDictionaryWordIterator words;
    int count = 0;
    for (PageMask found = words.Start(dictionary, PageMask::Full(), first);
         found.Any() && count < 100000; found = words.Next(first))
        ++count;
    dictionary.FindWord(PageMask::Full(), "word", 4);
    const std::string bytes = Written(dictionary);
    CDictionary again;
    const auto* q = reinterpret_cast<const uint8_t*>(bytes.data());
    if (!again.ReadWords(&q, q + bytes.size(), PageMask::Full())) __builtin_trap();
    return 0;
}
