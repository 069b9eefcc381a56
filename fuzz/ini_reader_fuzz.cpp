// The ini reader: the bytes as a page-name file, read for a few keys, and
// one key written (the rest of the file kept).
#include <cstdint>
#include <string>

#include "fuzz/fuzz_store.h"
#include "platform/forwarding_file_system.h"
#include "platform/ini_file.h"

namespace {

// Durability is not what is fuzzed: no fsync, which would make every run slow.
class CNoSyncFileSystem final : public platform::CForwardingFileSystem {
  public:
    int Sync(int) override { return 0; }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static CNoSyncFileSystem noSync;
    static platform::FileSystemGuard guard(noSync);
    const std::string path = FuzzStore::Get().Folder() + "/0_u0.ini";
    FuzzStore::WriteFile(path, data, size);
    for (const char* key : {"0", "1", "255", ""}) GetProfileString(path, "main", key, "none", 4000);
    WriteProfileString(path, "main", "7", "https://fuzz.example/");
    if (GetProfileString(path, "main", "7", "", 4000) != "https://fuzz.example/") __builtin_trap();
    return 0;
}
