// CWordsIndex: a words record looked up where it lies, without building the
// letter arrays. Build() checks the whole record exactly as
// CDictionary::ReadWords with the full filter does (the same records are
// refused, the same messages logged) and notes where each letter array's
// block starts; FindWord then walks from block to block in the record's own
// bytes and gives what CDictionary::FindWord gives on the dictionary that
// ReadWords would have built. The format is in docs/formats-dictionary.md.
//
// An index can also let go of the record's bytes (DropRecord) and keep only
// where each block lies, a few bytes per block: FindWord then reads the
// blocks a word walks through from the record where it is stored.
//
// Immutable after Build() and DropRecord(); any number of threads may call
// FindWord.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include "dictionary/page_mask.h"

// The stored bytes of the record an index was built from, for an index that
// no longer holds them.
class IWordsRecordBytes {
  public:
    // size bytes at offset from the record's start; false when they cannot
    // be read.
    virtual bool Read(uint32_t offset, uint8_t* data, size_t size) const = 0;

  protected:
    ~IWordsRecordBytes() = default;
};

class CWordsIndex {
  public:
    // Takes the record's bytes. False when ReadWords would refuse them; the
    // index then finds nothing.
    bool Build(std::string record);
    // Takes a record as its writer wrote it, with the start of each block
    // the writer noted (CDictionary::WriteWords): what Build would find,
    // without checking the bytes again. For records this process wrote
    // from a sound dictionary.
    void Adopt(std::string record, const std::vector<uint32_t>& blockStart);
    bool IsSound() const { return m_sound; }
    // Lets go of the record's bytes; FindWord then needs them given.
    void DropRecord();
    // The pages of the word (case folded as the dictionary folds it) ANDed
    // with filter, or the empty mask. An index that dropped its record reads
    // the blocks it needs from stored; it finds nothing without them.
    PageMask FindWord(const PageMask& filter, const char* word, int length,
                      const IWordsRecordBytes* stored = nullptr) const;
    // Heap bytes held (record and block places).
    size_t HeldBytes() const;

  private:
    // Block starts are noted for every kStride-th block; each block's length
    // in 16 bits, kLongBlock meaning "see m_longLength".
    static constexpr uint32_t kStride = 16;
    static constexpr uint16_t kLongBlock = 0xFFFF;

    void NoteBlocks(const std::vector<uint32_t>& blockStart, uint32_t arraysEnd);
    uint32_t BlockLength(uint32_t block) const;
    uint32_t BlockStart(uint32_t block) const;

    std::string m_record;                 // empty once dropped (a sound record never is)
    std::vector<uint32_t> m_strideStart;  // start of blocks 0, kStride, 2 kStride, ...
    std::vector<uint16_t> m_length;       // length of each block
    std::unordered_map<uint32_t, uint32_t> m_longLength;
    bool m_sound = false;
};
