// Field reads and writes of the dictionary records over a CBlobStream. A read
// succeeds only when the stream hands over every byte asked for; integers
// are little-endian through platform/le_coding.h.
#pragma once

#include <cstdint>
#include <string>

#include "platform/le_coding.h"
#include "store/blob_stream.h"

namespace records {

// Reads exactly n bytes (n > 0) as one item; false on a short read.
inline bool ReadBytes(CBlobStream& in, void* buffer, uint32_t n) { return in.Read(buffer, n, 1) == 1; }

inline bool ReadU8(CBlobStream& in, uint8_t* out) { return ReadBytes(in, out, 1); }

inline bool ReadU16(CBlobStream& in, uint16_t* out) {
    uint8_t b[2] = {};
    if (!ReadBytes(in, b, 2)) return false;
    *out = le::DecodeFixed16(b);
    return true;
}

inline bool ReadU32(CBlobStream& in, uint32_t* out) {
    uint8_t b[4] = {};
    if (!ReadBytes(in, b, 4)) return false;
    *out = le::DecodeFixed32(b);
    return true;
}

inline bool ReadI32(CBlobStream& in, int32_t* out) {
    uint8_t b[4] = {};
    if (!ReadBytes(in, b, 4)) return false;
    *out = le::DecodeSigned32(b);
    return true;
}

// Writes the collected bytes as one item; false when the stream refuses.
inline bool WriteBytes(CBlobStream& out, const std::string& bytes) {
    if (bytes.empty()) return true;
    return out.Write(bytes.data(), static_cast<uint32_t>(bytes.size()), 1) == 1;
}

}  // namespace records
