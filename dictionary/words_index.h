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
// The places of a sound index (Places: the start of every kStride-th block)
// can be saved and given to an index of the same stored record later
// (TakePlaces), which then needs no whole-record check: FindWord reads the
// run of blocks holding each block it walks through and checks every block
// it steps over or into (letters, children, page-mask codes) as the
// whole-record check would.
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

// Where a sound words record's blocks lie, sparsely: the start of blocks 0,
// kStride, 2 kStride, ... (a run of kStride blocks lies between two starts),
// how many blocks there are and where the last one ends.
struct WordsPlaces {
    static constexpr uint32_t kStride = 16;
    std::vector<uint32_t> strideStart;
    uint32_t blockCount = 0;
    uint32_t arraysEnd = 0;
    bool operator==(const WordsPlaces&) const = default;
};

// Whether places could be a sound record's of recordSize bytes: a start for
// every run, rising, the first just past the record's head, the last before
// arraysEnd, arraysEnd within the record.
bool PlausibleWordsPlaces(const WordsPlaces& places, uint32_t recordSize);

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
    // Takes places saved from a sound index of the same stored record (see
    // above), with the record's bytes or without them (FindWord then reads
    // the runs it needs). False, finding nothing, unless the places are
    // plausible for a record of recordSize bytes.
    bool TakePlaces(WordsPlaces places, uint32_t recordSize, std::string record = {});
    // The places of a sound index (empty for one that is not).
    WordsPlaces Places() const;
    // Whether this index knows only the places (TakePlaces).
    bool KnowsOnlyPlaces() const { return m_length.empty() && !m_strideStart.empty(); }
    bool HoldsRecord() const { return !m_record.empty(); }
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
    static constexpr uint32_t kStride = WordsPlaces::kStride;
    static constexpr uint16_t kLongBlock = 0xFFFF;

    void NoteBlocks(const std::vector<uint32_t>& blockStart, uint32_t arraysEnd);
    uint32_t BlockLength(uint32_t block) const;
    uint32_t BlockStart(uint32_t block) const;
    // The bytes of block [*begin, *end): from the record, or read into read.
    // False when they cannot be read or (with places only) fail their check.
    bool LocateBlock(uint32_t block, const IWordsRecordBytes* stored, std::vector<uint8_t>& read,
                     const uint8_t** begin, const uint8_t** end) const;
    bool LocateByPlaces(uint32_t block, const IWordsRecordBytes* stored, std::vector<uint8_t>& read,
                        const uint8_t** begin, const uint8_t** end) const;

    std::string m_record;                 // empty once dropped (a sound record never is)
    std::vector<uint32_t> m_strideStart;  // start of blocks 0, kStride, 2 kStride, ...
    std::vector<uint16_t> m_length;       // length of each block
    std::unordered_map<uint32_t, uint32_t> m_longLength;
    uint32_t m_blockCount = 0;
    uint32_t m_arraysEnd = 0;
    bool m_sound = false;
};
