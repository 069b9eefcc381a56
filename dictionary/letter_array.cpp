// CDictionaryLetterArray in memory: the packed slot block and the slot
// lookups with their consistency messages. See letter_array.h.
#include "dictionary/letter_array.h"

#include <bit>
#include <cstdlib>
#include <cstring>
#include <new>
#include <utility>

#include "services/error_log.h"

namespace {

// Code c (1..64) maps to bit c - 1, so code 64 uses bit 63; code 0 must never get here.
uint64_t CodeBit(int code) { return uint64_t{1} << (code - 1); }

}  // namespace

CDictionaryLetterArray::~CDictionaryLetterArray() { Release(); }

// The source keeps no block, so its destructor frees nothing.
CDictionaryLetterArray::CDictionaryLetterArray(CDictionaryLetterArray&& other) noexcept
    : m_present(std::exchange(other.m_present, 0)),
      m_filled(std::exchange(other.m_filled, 0)),
      m_slots(std::exchange(other.m_slots, nullptr)) {}

CDictionaryLetterArray& CDictionaryLetterArray::operator=(CDictionaryLetterArray&& other) noexcept {
    // Without this check, a self-move would free the block in Release and then take the null it
    // just stored.
    if (this != &other) {
        Release();
        m_present = std::exchange(other.m_present, 0);
        m_filled = std::exchange(other.m_filled, 0);
        m_slots = std::exchange(other.m_slots, nullptr);
    }
    return *this;
}

// The present set is kept; only the slots go.
void CDictionaryLetterArray::Release() {
    std::free(m_slots);
    m_slots = nullptr;
    m_filled = 0;
}

// The slot's place is the count of filled codes below it: with codes {1, 3, 5} filled, code 5 has
// two below and is m_slots[2].
CDictionaryLetter* CDictionaryLetterArray::SlotByCode(int code) {
    const uint64_t bit = CodeBit(code);
    if (!(m_filled & bit)) return nullptr;
    return m_slots + CountBits(m_filled & (bit - 1));
}

const CDictionaryLetter* CDictionaryLetterArray::SlotByCode(int code) const {
    return const_cast<CDictionaryLetterArray*>(this)->SlotByCode(code);
}

// Called only for an empty code. The block grows by one and the slots from rank up move one place
// higher; the new slot is left unset for the caller to overwrite. When realloc fails, the old
// block stays and bad_alloc is thrown.
CDictionaryLetter* CDictionaryLetterArray::InsertSlot(int code) {
    const uint64_t bit = CodeBit(code);
    const int count = FilledCount();
    const int rank = CountBits(m_filled & (bit - 1));
    void* grown = std::realloc(m_slots, static_cast<size_t>(count + 1) * sizeof(CDictionaryLetter));
    if (!grown) throw std::bad_alloc();
    m_slots = static_cast<CDictionaryLetter*>(grown);
    if (rank < count)
        std::memmove(m_slots + rank + 1, m_slots + rank,
                     static_cast<size_t>(count - rank) * sizeof(CDictionaryLetter));
    m_filled |= bit;
    return m_slots + rank;
}

CDictionaryLetter* CDictionaryLetterArray::SlotFor(uint8_t b) {
    const int code = letters::LetterCode(b);
    if (code == 0) {
        LogError("corrupted letter %c %d %d", b, b, 0);
        return nullptr;
    }
    return SlotByCode(code);
}

// The const overloads cast away const only to share the lookup; SlotByCode changes nothing.
const CDictionaryLetter* CDictionaryLetterArray::SlotFor(uint8_t b) const {
    return const_cast<CDictionaryLetterArray*>(this)->SlotFor(b);
}

const CDictionaryLetter* CDictionaryLetterArray::CheckedSlotFor(uint8_t b) const {
    const int code = letters::LetterCode(b);
    if (code == 0) return nullptr;
    const CDictionaryLetter* slot = SlotByCode(code);
    if (!slot) return nullptr;
    if (slot->letter != b) {
        LogError("CDictionaryLetterArray: corrupt %d", 160);
        return nullptr;
    }
    return slot;
}

const CDictionaryLetter* CDictionaryLetterArray::SlotAt(int position) const {
    if (position < 1 || position >= letters::kCodeCount) return nullptr;  // 0 and 65..69 stay empty
    const CDictionaryLetter* slot = SlotByCode(position);
    if (!slot) return nullptr;
    if (!letters::IsWordCharacter(slot->letter)) {
        LogError("corrupted letter %c %d", slot->letter, 90);
        return nullptr;
    }
    return slot;
}

PageMask* CDictionaryLetterArray::PagesFor(uint8_t b) {
    CDictionaryLetter* slot = SlotFor(b);
    return slot ? &slot->pages : nullptr;
}

int32_t CDictionaryLetterArray::ChildFor(uint8_t b) const {
    const CDictionaryLetter* slot = SlotFor(b);
    return slot ? slot->child : -1;
}

void CDictionaryLetterArray::SetChild(uint8_t b, int32_t index) {
    const uint8_t folded = letters::FoldCase(b);
    // Lower-casing first makes 'A' and 'a' reach one slot; an existing slot keeps its pages.
    if (CDictionaryLetter* slot = SlotFor(folded)) {
        slot->child = index;
        return;
    }
    CDictionaryLetter fresh;
    fresh.letter = folded;
    fresh.child = index;
    PlaceSlot(fresh);
}

int CDictionaryLetterArray::CodeForPlacing(uint8_t letter) {
    // Byte 255 also has code 0, but it is tested first so an empty-slot letter logs 56 rather than
    // 61.
    if (letter == CDictionaryLetter::kEmptyLetter) {
        LogError("corrupted letter %c %d", letter, 56);
        return 0;
    }
    const int code = letters::LetterCode(letter);
    if (code == 0) LogError("corrupted letter %c %d", letter, 61);
    return code;
}

// The new block is copied before the old one is freed, so slots may point into any other buffer;
// count 0 leaves no block. filled must have exactly count bits set.
void CDictionaryLetterArray::AdoptSlots(const void* slots, int count, uint64_t filled) {
    CDictionaryLetter* block = nullptr;
    if (count > 0) {
        const size_t bytes = static_cast<size_t>(count) * sizeof(CDictionaryLetter);
        block = static_cast<CDictionaryLetter*>(std::malloc(bytes));
        if (!block) throw std::bad_alloc();
        std::memcpy(block, slots, bytes);
    }
    std::free(m_slots);
    m_slots = block;
    m_filled = filled;
}

// The whole record is copied, letter included, so a byte sharing the code replaces the one stored
// there.
bool CDictionaryLetterArray::PlaceSlot(const CDictionaryLetter& record) {
    const int code = CodeForPlacing(record.letter);
    if (code == 0) return false;
    CDictionaryLetter* slot = SlotByCode(code);
    if (!slot) slot = InsertSlot(code);
    *slot = record;
    return true;
}

int CDictionaryLetterArray::NextFilledPosition(int after) const {
    if (after < 0) after = 0;
    // Nothing lies after code 64, the last code.
    if (after >= letters::kCodeCount - 1) return kSlotCount;
    // Bits of codes above `after`: code c is bit c - 1, so drop bits 0..after-1.
    const uint64_t rest = after == 0 ? m_filled : (m_filled >> after) << after;
    if (!rest) return kSlotCount;
    // The lowest remaining bit b is code b + 1: after 3 with codes {2, 5} filled, bits 0..2 are
    // cleared, bit 4 remains, and 5 is returned.
    return std::countr_zero(rest) + 1;
}
