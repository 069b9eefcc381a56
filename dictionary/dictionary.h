// CDictionary: the word index of one group of up to 256 pages (a tree of
// letter arrays whose words carry a PageMask), and the page table. Also the
// word set of one page during capture. Used by one thread at a time; no lock.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "dictionary/letter_array.h"
#include "dictionary/page_mask.h"
#include "dictionary/page_table.h"

class CBlobStream;
class EntryCursor;

class CDictionary {
public:
    CDictionary();
    ~CDictionary();
    CDictionary(const CDictionary&) = delete;
    CDictionary& operator=(const CDictionary&) = delete;

    // Word side.
    bool AddWord(const PageMask& mask, const char* word, int length);
    PageMask FindWord(const PageMask& filter, const char* word, int length) const;
    // Drops every array and appends a fresh root; the page table stays.
    void Reset();

    int ArrayCount() const;
    const CDictionaryLetterArray& Array(int index) const;

    // Records (pages record u<N>, words record <N>).
    bool WritePages(CBlobStream& out, const PageMask& filter);
    bool WriteWords(CBlobStream& out, const PageMask& filter);
    bool ReadPageKeys(CBlobStream& in, uint32_t pageKey = 0xFFFFFFFFu, int* outPosition = nullptr);
    bool ReadPages(CBlobStream& in, bool expire, uint32_t keepKey);
    bool ReadWords(CBlobStream& in, const PageMask& filter);

    // Appends the statistics cells of this dictionary's status row.
    void AppendStatistics(const EntryCursor& cursor, std::string& html) const;

    uint8_t version = 0;
    CDictionaryMaskTable masks;

private:
    std::vector<CDictionaryLetterArray*> m_arrays;  // owned; index 0 is the root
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
    struct Entry;
    // Stack of walk entries (see pointer_array.h).
    void* m_entriesImpl = nullptr;
    const CDictionary* m_dictionary = nullptr;
    PageMask m_filter;
};
