// Little-endian integer coding: the one place where integers become bytes and
// bytes become integers. Every on-disk format (bucket header and directory,
// pages and words records, search-term record) uses these helpers; none casts
// a struct onto bytes.
#pragma once

#include <cstdint>
#include <cstring>
#include <string>

namespace le {

inline void EncodeFixed16(uint8_t* dst, uint16_t v) {
    dst[0] = static_cast<uint8_t>(v);
    dst[1] = static_cast<uint8_t>(v >> 8);
}

inline void EncodeFixed32(uint8_t* dst, uint32_t v) {
    dst[0] = static_cast<uint8_t>(v);
    dst[1] = static_cast<uint8_t>(v >> 8);
    dst[2] = static_cast<uint8_t>(v >> 16);
    dst[3] = static_cast<uint8_t>(v >> 24);
}

inline uint16_t DecodeFixed16(const uint8_t* src) {
    return static_cast<uint16_t>(src[0] | (src[1] << 8));
}

inline uint32_t DecodeFixed32(const uint8_t* src) {
    return static_cast<uint32_t>(src[0]) | (static_cast<uint32_t>(src[1]) << 8) |
           (static_cast<uint32_t>(src[2]) << 16) | (static_cast<uint32_t>(src[3]) << 24);
}

inline int32_t DecodeSigned32(const uint8_t* src) {
    return static_cast<int32_t>(DecodeFixed32(src));
}

inline void PutFixed16(std::string* dst, uint16_t v) {
    uint8_t buf[2];
    EncodeFixed16(buf, v);
    dst->append(reinterpret_cast<const char*>(buf), 2);
}

inline void PutFixed32(std::string* dst, uint32_t v) {
    uint8_t buf[4];
    EncodeFixed32(buf, v);
    dst->append(reinterpret_cast<const char*>(buf), 4);
}

// The bytes of a string, for reading it as a byte view [BytesOf(s), +size).
inline const uint8_t* BytesOf(const std::string& s) {
    return reinterpret_cast<const uint8_t*>(s.data());
}

// Bounds-checked reading from a byte view: each Get advances *p and returns
// false, leaving *p alone, when fewer bytes than needed remain before end.
inline bool GetByte(const uint8_t** p, const uint8_t* end, uint8_t* out) {
    if (end - *p < 1) return false;
    *out = **p;
    *p += 1;
    return true;
}

inline bool GetFixed16(const uint8_t** p, const uint8_t* end, uint16_t* out) {
    if (end - *p < 2) return false;
    *out = DecodeFixed16(*p);
    *p += 2;
    return true;
}

inline bool GetFixed32(const uint8_t** p, const uint8_t* end, uint32_t* out) {
    if (end - *p < 4) return false;
    *out = DecodeFixed32(*p);
    *p += 4;
    return true;
}

inline bool GetSigned32(const uint8_t** p, const uint8_t* end, int32_t* out) {
    if (end - *p < 4) return false;
    *out = DecodeSigned32(*p);
    *p += 4;
    return true;
}

}  // namespace le
