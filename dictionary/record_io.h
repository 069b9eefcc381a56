// Field reads and writes of the dictionary records over a CBlobStream. A read
// succeeds only when the stream hands over every byte asked for; integers
// are little-endian through platform/le_coding.h. RecordReader parses
// straight from the stream's in-memory bytes when it has them.
#pragma once

#include <cstdint>
#include <cstring>
#include <string>

#include "dictionary/blob_stream.h"
#include "platform/le_coding.h"

namespace records {

// Reads exactly n bytes (n > 0) as one item; false on a short read.
inline bool ReadBytes(CBlobStream& in, void* buffer, uint32_t n) {
    return in.Read(buffer, n, 1) == 1;
}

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

// Reads the fields of one record from a stream with the same answers as the
// functions above: every read is all or nothing, and the stream ends up past
// exactly the bytes of the reads that succeeded. When the stream offers a
// view of its bytes (CBlobStream::RemainingBytes) the fields are decoded in
// place with bounds checks, and the stream is moved past what was consumed
// when the reader goes away; otherwise each read goes to the stream. The
// stream must not be read otherwise while a reader lives. One thread.
class RecordReader {
  public:
    explicit RecordReader(CBlobStream& in) : m_in(in) {
        m_view = in.RemainingBytes(&m_data, &m_size);
    }
    ~RecordReader() {
        if (m_view && m_used > 0) m_in.Skip(m_used);
    }
    RecordReader(const RecordReader&) = delete;
    RecordReader& operator=(const RecordReader&) = delete;

    // Bytes left in the view; without a view, UINT32_MAX (unknown).
    uint32_t Remaining() const { return m_view ? m_size - m_used : UINT32_MAX; }

    bool ReadBytes(void* buffer, uint32_t n) {
        if (!m_view) return records::ReadBytes(m_in, buffer, n);
        if (n > m_size - m_used) return false;
        if (n == 0) return true;
        std::memcpy(buffer, m_data + m_used, n);
        m_used += n;
        return true;
    }
    bool ReadU8(uint8_t* out) {
        if (!m_view) return records::ReadU8(m_in, out);
        if (m_used >= m_size) return false;
        *out = m_data[m_used++];
        return true;
    }
    bool ReadU16(uint16_t* out) {
        if (!m_view) return records::ReadU16(m_in, out);
        if (m_size - m_used < 2) return false;
        *out = le::DecodeFixed16(m_data + m_used);
        m_used += 2;
        return true;
    }
    bool ReadU32(uint32_t* out) {
        if (!m_view) return records::ReadU32(m_in, out);
        if (m_size - m_used < 4) return false;
        *out = le::DecodeFixed32(m_data + m_used);
        m_used += 4;
        return true;
    }
    bool ReadI32(int32_t* out) {
        if (!m_view) return records::ReadI32(m_in, out);
        if (m_size - m_used < 4) return false;
        *out = le::DecodeSigned32(m_data + m_used);
        m_used += 4;
        return true;
    }

    // The view's unread bytes (count in *size), or null without a view. A
    // caller that decodes from them directly reports its use with Consume.
    const uint8_t* Peek(uint32_t* size) const {
        *size = m_view ? m_size - m_used : 0;
        return m_view ? m_data + m_used : nullptr;
    }
    void Consume(uint32_t n) { m_used += n; }  // n <= the size Peek gave

  private:
    CBlobStream& m_in;
    const uint8_t* m_data = nullptr;
    uint32_t m_size = 0;
    uint32_t m_used = 0;
    bool m_view = false;
};

// Writes the collected bytes as one item; false when the stream refuses.
inline bool WriteBytes(CBlobStream& out, const std::string& bytes) {
    if (bytes.empty()) return true;
    return out.Write(bytes.data(), static_cast<uint32_t>(bytes.size()), 1) == 1;
}

}  // namespace records
