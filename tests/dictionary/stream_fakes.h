// Streams for the dictionary tests: a writer that collects bytes in a vector
// (optionally refusing writes past a limit) and an all-or-nothing memory
// reader over a copy of some bytes.
#pragma once

#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <string>
#include <vector>

#include "dictionary/blob_stream.h"

using Bytes = std::vector<uint8_t>;

// Each int is cut to its low byte, so letters, versions and byte values can be listed as plain
// integers.
inline Bytes B(std::initializer_list<int> values) {
    Bytes out;
    for (int v : values) out.push_back(static_cast<uint8_t>(v));
    return out;
}

inline Bytes Concat(std::initializer_list<Bytes> parts) {
    Bytes out;
    for (const Bytes& p : parts) out.insert(out.end(), p.begin(), p.end());
    return out;
}

// Little-endian, low byte first: 0x11223344 gives 44 33 22 11.
inline Bytes Le32(uint32_t v) {
    return B({int(v & 0xFF), int((v >> 8) & 0xFF), int((v >> 16) & 0xFF), int(v >> 24)});
}
inline Bytes Le16(uint16_t v) { return B({v & 0xFF, v >> 8}); }

class VectorWriter : public CBlobStream {
  public:
    // The default limit of SIZE_MAX never refuses a write.
    explicit VectorWriter(size_t refuseBeyond = SIZE_MAX)
        : CBlobStream("", "w", nullptr), m_limit(refuseBeyond) {}
    uint32_t Write(const void* buffer, uint32_t itemSize, uint32_t itemCount) override {
        const size_t n = size_t{itemSize} * itemCount;
        // A write that would pass the limit stores nothing and returns 0, so a refused write
        // leaves bytes unchanged.
        if (bytes.size() + n > m_limit) return 0;
        const auto* p = static_cast<const uint8_t*>(buffer);
        bytes.insert(bytes.end(), p, p + n);
        return itemCount;
    }
    Bytes bytes;

  private:
    size_t m_limit;
};

class MemoryReader : public CBlobStream {
  public:
    explicit MemoryReader(Bytes data) : CBlobStream("", "r", nullptr), m_data(std::move(data)) {
        // The length is that of the copy, so later changes to the caller's bytes do not affect
        // reading.
        m_length = static_cast<uint32_t>(m_data.size());
    }
    uint32_t Read(void* buffer, uint32_t itemSize, uint32_t itemCount) override {
        // The size is computed in 64 bits so itemSize times itemCount cannot wrap before the
        // bounds check.
        const uint64_t n = uint64_t{itemSize} * itemCount;
        // A read that would pass the end copies nothing, returns 0 and leaves the position where
        // it was.
        if (m_position + n > m_length) return 0;
        // A zero-byte read skips memcpy and returns itemCount.
        if (n) std::memcpy(buffer, m_data.data() + m_position, n);
        m_position += static_cast<uint32_t>(n);
        return itemCount;
    }
    size_t Remaining() const { return m_length - m_position; }

  private:
    Bytes m_data;
};
