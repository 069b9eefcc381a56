// CWordsIndex: a words record looked up where it lies, without building the
// letter arrays. Build() checks the whole record exactly as
// CDictionary::ReadWords with the full filter does (the same records are
// refused, the same messages logged) and notes where each letter array's
// block starts; FindWord then walks from block to block in the record's own
// bytes and gives what CDictionary::FindWord gives on the dictionary that
// ReadWords would have built. The format is in docs/formats-dictionary.md.
//
// Immutable after Build(); any number of threads may call FindWord.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "dictionary/page_mask.h"

class CWordsIndex {
  public:
    // Takes the record's bytes. False when ReadWords would refuse them; the
    // index then finds nothing.
    bool Build(std::string record);
    bool IsSound() const { return m_sound; }
    // The pages of the word (case folded as the dictionary folds it) ANDed
    // with filter, or the empty mask.
    PageMask FindWord(const PageMask& filter, const char* word, int length) const;
    // Heap bytes held (record and block starts).
    size_t HeldBytes() const {
        return m_record.capacity() + m_blockStart.capacity() * sizeof(uint32_t);
    }

  private:
    // The start of the item with the letter code of b in the block at
    // offset, or null when the block has none (the last one of that code,
    // as reading places it).
    const uint8_t* ItemFor(uint32_t blockOffset, int code) const;

    std::string m_record;
    std::vector<uint32_t> m_blockStart;  // offset of each array's block
    bool m_sound = false;
};
