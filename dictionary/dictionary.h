// CDictionary: the word index of one group of up to 256 pages (a tree of
// letter arrays whose words carry a PageMask), and the page table. Also the
// word set of one page during capture. Used by one thread at a time; no lock.
//
// Arrays are only appended (an index never changes while the dictionary
// lives) and dropped all together. Every child index of a filled slot lies
// after its own array and below ArrayCount(), and no array has two parents,
// so the arrays always form a tree under the root (index 0). A dictionary
// read with ReadWordsRecord keeps the record's bytes and parses an array
// only when it is first used.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "dictionary/letter_array.h"
#include "dictionary/page_mask.h"
#include "dictionary/page_table.h"
#include "dictionary/words_record_layout.h"
#include "platform/pointer_array.h"

class EntryCursor;

class CDictionary {
  public:
    CDictionary();
    ~CDictionary();
    CDictionary(const CDictionary&) = delete;
    CDictionary& operator=(const CDictionary&) = delete;

    // Word side. AddWord ORs mask into the word's pages, creating its path;
    // a word of length 0 or with a non-word byte is refused (logged). FindWord
    // gives the word's pages ANDed with filter, or the empty mask.
    bool AddWord(const PageMask& mask, const char* word, int length);
    PageMask FindWord(const PageMask& filter, const char* word, int length) const;
    // Drops every array and appends a fresh root; the page table stays.
    void Reset();

    int ArrayCount() const;
    const CDictionaryLetterArray& Array(int index) const;

    // Records (pages record u<N>, words record <N>); byte layout in
    // docs/formats-dictionary.md. Writers append the record to *out; readers
    // decode from the byte view [*p, end), never past end, and move *p past
    // what they read. A failed ReadWords leaves one empty root.
    bool WritePages(std::string* out, const PageMask& filter) const;
    // WriteWords gives the offset of each array's block from the record's
    // start in *blockStart when it is not null (what ScanWordsRecord of the
    // record would find).
    void WriteWords(std::string* out, const PageMask& filter,
                    std::vector<uint32_t>* blockStart = nullptr) const;
    bool ReadPageKeys(const uint8_t** p, const uint8_t* end, uint32_t pageKey = kNoPageKey,
                      int* outPosition = nullptr);
    bool ReadPages(const uint8_t** p, const uint8_t* end, bool expire, uint32_t keepKey);
    bool ReadWords(const uint8_t** p, const uint8_t* end, const PageMask& filter);
    // Reads a whole words record as ReadWords does (the same records refused,
    // the same messages logged, the same answers after), but keeps its bytes
    // and parses a letter array only when a word first passes through it;
    // WriteWords copies the blocks of arrays never parsed as they stand.
    // Adding one page's words touches a few thousand of a full dictionary's
    // tens of thousands of arrays. A filter that leaves out pages, or a
    // record that WriteWords would not give back byte for byte, is read whole.
    bool ReadWordsRecord(std::string record, const PageMask& filter);

    uint8_t version = 0;
    CDictionaryMaskTable masks;

  private:
    // The record a dictionary read with ReadWordsRecord came from; arrays
    // below layout.arrayCount whose flag is set are still only bytes there.
    struct StoredArrays {
        std::string record;
        WordsRecordLayout layout;
        std::vector<uint8_t> unparsed;
    };

    int32_t AppendArray();
    bool ReadWordsInto(const uint8_t** p, const uint8_t* end, const PageMask& filter);
    bool ChildrenFormTree() const;
    // The array at index, parsed from the stored record first if need be.
    CDictionaryLetterArray& At(int32_t index) const {
        if (IsStored(static_cast<size_t>(index))) ParseStored(index);
        return m_arrays[static_cast<size_t>(index)];
    }
    // Whether the array at index is still only bytes of the stored record.
    bool IsStored(size_t index) const {
        return m_stored && index < m_stored->layout.arrayCount && m_stored->unparsed[index];
    }
    void ParseStored(int32_t index) const;

    // Parsing a stored array on first use changes no answer, so the const
    // readers (FindWord, Array, the word walk) may do it.
    mutable std::vector<CDictionaryLetterArray> m_arrays;  // index 0 is the root
    mutable std::unique_ptr<StoredArrays> m_stored;
};

// Depth-first pre-order walk over the words of a dictionary whose mask meets
// a filter. The dictionary must not change during a walk.
class CDictionaryWordIterator {
  public:
    CDictionaryWordIterator();
    ~CDictionaryWordIterator();
    CDictionaryWordIterator(const CDictionaryWordIterator&) = delete;
    CDictionaryWordIterator& operator=(const CDictionaryWordIterator&) = delete;

    // The first word's whole PageMask (empty when there is none).
    PageMask Start(const CDictionary& dictionary, const PageMask& filter, std::string& out);
    PageMask Next(std::string& out);

  private:
    // One array on the current path. Its prefix is the first prefixLength
    // bytes of m_prefix (one shared buffer instead of a copy per entry).
    struct Entry {
        int32_t prefixLength;
        int32_t arrayIndex;
        int32_t position;  // -1 before the first slot
    };
    void Clear();

    CPointerArray m_entries;  // stack of owned Entry*
    std::string m_prefix;
    const CDictionary* m_dictionary = nullptr;
    PageMask m_filter;
};
