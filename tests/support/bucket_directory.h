// The directory of a sound bucket file, read with the store's own decoders:
// each key's offset and size in the file. For tests that damage or rewrite
// one entry of a real bucket file.
#pragma once

#include <cstdint>
#include <map>
#include <string>

#include "store/bucket_format.h"

struct BucketExtent {
    int32_t offset = 0;
    int32_t size = 0;
};

inline std::map<std::string, BucketExtent> BucketDirectoryOf(const std::string& bytes) {
    std::map<std::string, BucketExtent> keys;
    const auto* data = reinterpret_cast<const uint8_t*>(bytes.data());
    BucketHeader header;
    header.DecodeFrom(data, bytes.size());
    const uint8_t* p = data + header.directoryOffset;
    const uint8_t* end = p + header.directorySize;
    DirectoryRecord record;
    while (DirectoryRecord::DecodeFrom(&p, end, &record) == DirectoryRecord::Decoded::kRecord)
        keys[record.key] = {record.offset, record.size};
    return keys;
}
