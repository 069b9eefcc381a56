// CDictionaryLetter and CDictionaryLetterArray: one node of a dictionary's
// word tree. A node has 70 slots indexed by letter code (slot 0 and slots
// 65..69 are never filled); a filled slot holds the lower-cased byte that
// created it, the PageMask of the word ending there and the index of the
// array that continues longer words (-1 for none).
//
// In memory only the filled slots are kept: a 64-bit "filled" set (bit c - 1
// for slot c) and one heap block with exactly the filled slots in letter-code
// order, so slot c is found in O(1) by counting the filled bits below c. The
// answers of every operation are those of a node with 70 inline slots.
//
// An array belongs to one CDictionary and is used by one thread; no lock.
#pragma once

#include <bit>
#include <cstdint>
#include <string>
#include <type_traits>

#include "dictionary/letter_table.h"
#include "dictionary/page_mask.h"

struct CDictionaryLetter {
    static constexpr uint8_t kEmptyLetter = 255;

    uint8_t letter = kEmptyLetter;  // lower-cased byte; 255 marks an empty slot
    PageMask pages;                 // pages holding the word that ends here
    int32_t child = -1;             // array continuing longer words, -1 for none

    bool IsEmpty() const { return letter == kEmptyLetter; }
    // Filled, with no pages and no child.
    bool IsDead() const { return !IsEmpty() && !pages.Any() && child == -1; }
};
static_assert(std::is_trivially_copyable_v<CDictionaryLetter>);

class CDictionaryLetterArray {
  public:
    static constexpr int kSlotCount = 70;

    CDictionaryLetterArray() = default;
    ~CDictionaryLetterArray();
    CDictionaryLetterArray(CDictionaryLetterArray&& other) noexcept;
    CDictionaryLetterArray& operator=(CDictionaryLetterArray&& other) noexcept;
    CDictionaryLetterArray(const CDictionaryLetterArray&) = delete;
    CDictionaryLetterArray& operator=(const CDictionaryLetterArray&) = delete;

    // The present set: bit c - 1 is set once slot c has been filled. Kept by
    // the caller (AddWord sets the bit, reading a block rebuilds it).
    uint64_t Present() const { return m_present; }
    bool HasLetter(uint8_t b) const { return (m_present & letters::LetterBit(b)) != 0; }
    void SetPresentBit(uint8_t b) { m_present |= letters::LetterBit(b); }
    void SetPresent(uint64_t bits) { m_present = bits; }

    // The slot at the code of b, or null when it is empty. A non-word byte
    // logs "corrupted letter %c %d %d" (b, b, 0) and gives null. The stored
    // letter is not compared with b.
    CDictionaryLetter* SlotFor(uint8_t b);
    const CDictionaryLetter* SlotFor(uint8_t b) const;
    // The slot for b (already lower-cased) when its stored letter equals b.
    // A filled slot holding another byte of the same code logs
    // "CDictionaryLetterArray: corrupt %d" (160) and gives null.
    const CDictionaryLetter* CheckedSlotFor(uint8_t b) const;
    // The slot at index p (0..69) when filled, else null. A filled slot
    // holding a non-word byte logs "corrupted letter %c %d" (byte, 90).
    const CDictionaryLetter* SlotAt(int position) const;
    // Pages and child of the slot for b; null / -1 when the slot is empty.
    PageMask* PagesFor(uint8_t b);
    int32_t ChildFor(uint8_t b) const;
    // Sets the child of the slot for b, or fills the slot with the
    // lower-cased b, empty pages and the child. Does not touch present.
    void SetChild(uint8_t b, int32_t index);
    // Copies a whole slot record into the slot at its letter's code. Refuses
    // letter 255 ("corrupted letter %c %d", 56) and non-word letters (same
    // message, 61). Does not touch present.
    bool PlaceSlot(const CDictionaryLetter& record);

    // Number of filled slots, and the filled slots in letter-code order.
    int FilledCount() const { return CountBits(m_filled); }
    const CDictionaryLetter* FilledSlots() const { return m_slots; }
    // The first filled position after `after` (-1..69), or kSlotCount.
    int NextFilledPosition(int after) const;
    // Heap bytes held by this array's slot block.
    size_t SlotBlockBytes() const {
        return static_cast<size_t>(FilledCount()) * sizeof(CDictionaryLetter);
    }

    // Words-record block of this array (format in docs/formats-dictionary.md):
    // appends the block, each mask ANDed with the filter, dead letters left
    // out.
    void AppendBlock(std::string& out, const PageMask& filter) const;
    // Reads one block from *p (never past end, moving *p past what it read)
    // into this (fresh) array; masks are ANDed with the filter. A child must
    // be -1, or above ownIndex and below arrayCount. Fails when the view ends
    // inside the block, on a bad child or a bad mask code.
    bool ReadBlock(const uint8_t** p, const uint8_t* end, const PageMask& filter,
                   uint32_t arrayCount, uint32_t ownIndex);

  private:
    // The number of set bits of v. Inline even where the target has no
    // population-count instruction (std::popcount then calls into libgcc,
    // which showed up as a tenth of reading a words record).
    static constexpr int CountBits(uint64_t v) {
#if defined(__POPCNT__)
        return std::popcount(v);
#else
        v = v - ((v >> 1) & 0x5555555555555555u);
        v = (v & 0x3333333333333333u) + ((v >> 2) & 0x3333333333333333u);
        v = (v + (v >> 4)) & 0x0F0F0F0F0F0F0F0Fu;
        return static_cast<int>((v * 0x0101010101010101u) >> 56);
#endif
    }

    CDictionaryLetter* SlotByCode(int code);
    const CDictionaryLetter* SlotByCode(int code) const;
    CDictionaryLetter* InsertSlot(int code);
    // The letter code a slot record is placed at, or 0 when the letter is
    // refused (logged as PlaceSlot says).
    static int CodeForPlacing(uint8_t letter);
    // Replaces the slot block with a copy of `count` packed slots (the bytes
    // of CDictionaryLetter records in code order) whose codes are `filled`.
    void AdoptSlots(const void* slots, int count, uint64_t filled);
    void Release();

    uint64_t m_present = 0;
    uint64_t m_filled = 0;                 // bit c - 1: slot c is stored in m_slots
    CDictionaryLetter* m_slots = nullptr;  // popcount(m_filled) slots, code order
};
