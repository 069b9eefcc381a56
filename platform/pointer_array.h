// CPointerArray: a growable array of untyped pointers with a 16-bit count.
// The block holds room for the count rounded up to a multiple of four
// pointers: it grows four pointers at a time, and an append stores the
// pointer last. The array never
// owns what its elements point to: removing an element or freeing the block
// leaves the pointed-to objects alone. Not copyable; used by one thread.
#pragma once

#include <cstddef>
#include <cstdint>

class CPointerArray {
  public:
    static constexpr int kMaxCount = 0xFFFF;

    CPointerArray() = default;
    ~CPointerArray() { Free(); }
    CPointerArray(const CPointerArray&) = delete;
    CPointerArray& operator=(const CPointerArray&) = delete;

    // Appends p. Fails, changing nothing, when the count is already 65535
    // (it is 16-bit) or the block cannot be enlarged.
    bool Append(void* p);
    // Moves the later pointers down one place and lowers the count; the
    // element itself is not freed. An index out of range changes nothing.
    bool RemoveAt(int index);
    // Element i, or null for an index out of range.
    void* Get(int index) const;
    // Address of element i inside the block, or null out of range.
    void** AddressOf(int index);
    uint16_t Count() const { return m_count; }
    // Index of the last element (count - 1; -1 when empty).
    int LastIndex() const { return static_cast<int>(m_count) - 1; }
    // Count 0; the block is kept for reuse.
    void Reset() { m_count = 0; }
    // Frees the block (not the elements); count 0.
    void Free();

  private:
    void** m_data = nullptr;
    uint16_t m_count = 0;
    size_t m_room = 0;  // pointers the block can hold
};
