// CEntryStream: a store entry as a byte stream, collected in memory and stored
// at Close() (write mode) or read sequentially from the bucket file (read
// mode). See entry_stream.h.
#include "store/entry_stream.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "store/body_store.h"
#include "store/store_bucket.h"

namespace {
// Write mode starts with this many zeroed bytes. m_length holds the buffer's capacity in write
// mode but the entry's size in read mode.
constexpr uint32_t kFirstCapacity = 10000;
// Added on each growth so that a run of small writes does not reallocate every time: at position
// 10000, a 20-byte write grows the buffer to 11020.
constexpr uint32_t kGrowthSlack = 1000;
}  // namespace

// A null mode counts as empty. In read mode m_entrySize stays 0 when the key has no extent, an
// empty one, or a failed seek, so AtEnd() is true at once and Read returns 0.
CEntryStream::CEntryStream(CBodyStore& store, const std::string& key, const char* mode)
    : CBlobStream(key, mode ? mode : "", &store) {
    if (IsWriteMode()) {
        m_buffer = static_cast<uint8_t*>(std::calloc(kFirstCapacity, 1));
        m_length = m_buffer ? kFirstCapacity : 0;
        m_writeFailed = m_buffer == nullptr;
        return;
    }
    m_bucket = std::make_unique<CStoreBucket>(store, key.c_str());
    m_keyRecord = &m_bucket->FindOrAddKey(key.c_str());
    if (m_keyRecord->extent && m_keyRecord->extent->size > 0 &&
        m_bucket->SeekToData(*m_keyRecord)) {
        m_entrySize = static_cast<uint32_t>(m_keyRecord->extent->size);
    }
    m_length = m_entrySize;
}

CEntryStream::~CEntryStream() {
    m_bucket.reset();
    std::free(m_buffer);
}

bool CEntryStream::AtEnd() { return m_position >= m_entrySize; }

uint32_t CEntryStream::Read(void* buffer, uint32_t itemSize, uint32_t itemCount) {
    // m_bucket is only set in read mode, so a write stream reads nothing.
    if (!m_bucket || !buffer || itemSize == 0) return 0;
    const uint32_t left = m_position < m_entrySize ? m_entrySize - m_position : 0;
    // Only whole items inside the entry are read: with a 10-byte entry, position 4 and itemSize 4,
    // 6 bytes are left and one item is read.
    const uint32_t items = std::min(itemCount, left / itemSize);
    if (items == 0) return 0;
    const size_t got = m_bucket->ReadRaw(buffer, size_t{items} * itemSize);
    const auto whole = static_cast<uint32_t>(got / itemSize);
    m_position += whole * itemSize;
    return whole;
}

uint32_t CEntryStream::Write(const void* buffer, uint32_t itemSize, uint32_t itemCount) {
    if (!IsWriteMode() || !m_buffer) return 0;
    const uint64_t bytes = uint64_t{itemSize} * itemCount;
    // A zero-byte write succeeds without touching the buffer or the position.
    if (bytes == 0) return itemCount;
    const uint64_t end = uint64_t{m_position} + bytes;
    // This also refuses an end that would leave no room for the slack, and marks the stream failed
    // so Close() stores nothing.
    if (!buffer || end + kGrowthSlack > UINT32_MAX) {
        m_writeFailed = true;
        return 0;
    }
    if (end > m_length) {
        const auto capacity = static_cast<uint32_t>(end + kGrowthSlack);
        auto* grown = static_cast<uint8_t*>(std::realloc(m_buffer, capacity));
        // When realloc fails, the old buffer is left as it was and is still freed later.
        if (!grown) {
            m_writeFailed = true;
            return 0;
        }
        m_buffer = grown;
        m_length = capacity;
    }
    std::memcpy(m_buffer + m_position, buffer, static_cast<size_t>(bytes));
    m_position = static_cast<uint32_t>(end);
    return itemCount;
}

void CEntryStream::Close() {
    // Only the m_position bytes written are stored, not the whole capacity; the store mutex is
    // held just for this local bucket's write.
    if (IsWriteMode() && m_buffer && !m_writeFailed && m_store) {
        CStoreBucket bucket(*m_store, m_name.c_str());
        bucket.WriteEntry(m_name.c_str(), m_buffer, m_position);  // the status is not passed on
    }
    if (m_bucket) m_bucket->CloseFile();
    m_bucket.reset();
    m_keyRecord = nullptr;
    std::free(m_buffer);
    m_buffer = nullptr;
    m_mode.clear();
}
