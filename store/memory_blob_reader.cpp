// CMemoryBlobReader: all-or-nothing reads from an owned heap block. See
// memory_blob_reader.h.
#include "store/memory_blob_reader.h"

#include <cstdlib>
#include <cstring>

CMemoryBlobReader::CMemoryBlobReader(uint8_t* data, uint32_t length, const char* mode)
    : CBlobStream(std::string(), mode ? mode : "", nullptr) {
    m_buffer = data;
    // A null block counts as empty whatever length says, so Read and Skip never index a null
    // pointer.
    m_length = data ? length : 0;
}

CMemoryBlobReader::~CMemoryBlobReader() { std::free(m_buffer); }

uint32_t CMemoryBlobReader::Read(void* buffer, uint32_t itemSize, uint32_t itemCount) {
    // With 64 bits, itemSize 0x10000 times itemCount 0x10000 stays 2^32 instead of wrapping to 0
    // and passing the bound check.
    const uint64_t bytes = uint64_t{itemSize} * itemCount;  // no 32-bit wrap-around
    // A short read copies nothing and leaves the position unchanged.
    if (uint64_t{m_position} + bytes > m_length) return 0;
    if (bytes > 0) {
        if (!buffer) return 0;
        std::memcpy(buffer, m_buffer + m_position, static_cast<size_t>(bytes));
        m_position += static_cast<uint32_t>(bytes);
    }
    // A zero-byte request returns itemCount, even with a null buffer.
    return itemCount;
}

bool CMemoryBlobReader::RemainingBytes(const uint8_t** data, uint32_t* size) {
    *data = m_buffer ? m_buffer + m_position : nullptr;
    *size = m_length - m_position;
    return true;
}

bool CMemoryBlobReader::Skip(uint32_t n) {
    // Comparing with the bytes left avoids overflowing m_position + n.
    if (n > m_length - m_position) return false;
    m_position += n;
    return true;
}
