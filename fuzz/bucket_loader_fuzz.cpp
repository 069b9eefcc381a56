// The bucket loader: the bytes as a whole bucket file, loaded, every entry
// read and one entry written (which rewrites the directory and header).
#include <cstdint>
#include <cstdio>
#include <string>

#include "fuzz/fuzz_store.h"
#include "store/store_bucket.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzStore& fuzz = FuzzStore::Get();
    fuzz.WriteBucket(data, size);
    CStoreBucket bucket(fuzz.Store(), 0u);
    for (const StoreKeyRecord& record : bucket.Keys()) {
        std::string bytes;
        bucket.ReadKeyRecord(record, &bytes);
    }
    if (bucket.IsLoaded()) bucket.WriteEntry("fuzz", "data", 4);
    return 0;
}
