// CPointerArray: see pointer_array.h.
#include "platform/pointer_array.h"

#include <cstdlib>
#include <cstring>

bool CPointerArray::Append(void* p) {
    if (m_count >= kMaxCount) return false;
    const size_t count = static_cast<size_t>(m_count) + 1;
    const size_t room = (count + 3) & ~static_cast<size_t>(3);
    // The block always has room for the count rounded up to four pointers;
    // it only changes size when the count passes a multiple of four (a
    // re-allocation to the same size would change nothing). A block kept by
    // Reset is at least that large already.
    if (count > m_room) {
        void* grown = std::realloc(m_data, room * sizeof(void*));
        if (!grown) return false;
        m_data = static_cast<void**>(grown);
        m_room = room;
    }
    m_data[count - 1] = p;
    m_count = static_cast<uint16_t>(count);
    return true;
}

bool CPointerArray::RemoveAt(int index) {
    if (index < 0 || index >= m_count) return false;
    const size_t later = static_cast<size_t>(m_count - index - 1);
    if (later) std::memmove(m_data + index, m_data + index + 1, later * sizeof(void*));
    --m_count;
    return true;
}

void* CPointerArray::Get(int index) const {
    if (index < 0 || index >= m_count) return nullptr;
    return m_data[index];
}

void** CPointerArray::AddressOf(int index) {
    if (index < 0 || index >= m_count) return nullptr;
    return m_data + index;
}

void CPointerArray::Free() {
    std::free(m_data);
    m_data = nullptr;
    m_count = 0;
    m_room = 0;
}
