// The registry reader: the bytes as a hive's text, parsed, then written out
// and parsed again to the same text.
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/registry_hive.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    CRegistryHive hive;
    hive.Parse(std::string_view(reinterpret_cast<const char*>(data), size));
    hive.Find("Software\\Classes");
    const std::string text = hive.Serialize("fuzz");
    CRegistryHive again;
    again.Parse(text);
    if (again.Serialize("fuzz") != text) __builtin_trap();
    return 0;
}
