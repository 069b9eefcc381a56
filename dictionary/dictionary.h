// CDictionary: the word index of one group of up to 256 pages (a tree of
// letter arrays whose words carry a PageMask), and the page table. Also the
// word set of one page during capture. Used by one thread at a time; no lock.
//
// Arrays are only appended (an index never changes while the dictionary
// lives) and dropped all together. Every child index of a filled slot lies
// after its own array and below ArrayCount(), and no array has two parents,
// so the arrays always form a tree under the root (index 0).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "dictionary/letter_array.h"
#include "dictionary/page_mask.h"
#include "dictionary/page_table.h"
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
    void WriteWords(std::string* out, const PageMask& filter) const;
    bool ReadPageKeys(const uint8_t** p, const uint8_t* end, uint32_t pageKey = kNoPageKey,
                      int* outPosition = nullptr);
    bool ReadPages(const uint8_t** p, const uint8_t* end, bool expire, uint32_t keepKey);
    bool ReadWords(const uint8_t** p, const uint8_t* end, const PageMask& filter);

    uint8_t version = 0;
    CDictionaryMaskTable masks;

  private:
    int32_t AppendArray();
    bool ReadWordsInto(const uint8_t** p, const uint8_t* end, const PageMask& filter);
    bool ChildrenFormTree() const;

    std::vector<CDictionaryLetterArray> m_arrays;  // index 0 is the root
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
