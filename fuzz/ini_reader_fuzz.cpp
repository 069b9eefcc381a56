// The ini reader: the bytes as a page-name file, read for a few keys, and
// one key written (the rest of the file kept).
#include <cstdint>
#include <string>

#include "fuzz/fuzz_store.h"
#include "platform/ini_file.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string path = FuzzStore::Get().Folder() + "/0_u0.ini";
    FuzzStore::WriteFile(path, data, size);
    for (const char* key : {"0", "1", "255", ""}) GetProfileString(path, "main", key, "none", 4000);
    WriteProfileString(path, "main", "7", "https://fuzz.example/");
    if (GetProfileString(path, "main", "7", "", 4000) != "https://fuzz.example/") __builtin_trap();
    return 0;
}
