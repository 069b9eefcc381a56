// What the page searches (search_state.cpp, every_page_search.cpp) do with
// one visited entry of the page store: look the search's words up in a
// words record and turn the pages that hold them all into addresses.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "dictionary/dictionary.h"
#include "dictionary/page_mask.h"
#include "store/page_name_file.h"
#include "store/store_enumeration.h"

// The pages of the words record under the cursor, among range, that hold
// every word (every page of range when there are no words). Pages records
// give none and leave *allWords as it is; so does a damaged words record
// (set to 0), which is logged and left as it is. For a words record *allWords
// becomes 1 when it was read and held every word, else 0.
// The record is looked up where it lies, kept across searches while its
// bucket file stays as it was read (search/words_cache.h).
PageMask MatchingPages(EntryCursor& cursor, const char* key, const std::vector<std::string>& words,
                       PageMask range, int32_t* allWords);

// The address of each page of candidates in turn, lowest number first, from
// the dictionary's pages record (read once) and page-name file. A page whose
// address is blank (its name missing, or the pages record missing or
// unreadable) is logged and passed over.
class CCandidateAddresses {
  public:
    CCandidateAddresses(EntryCursor& cursor, const char* wordsKey, PageMask candidates);

    // The next page with an address: false when none is left.
    bool Next(int* maskNumber, std::string* address);

  private:
    PageMask m_candidates;
    CDictionary m_dictionary;
    CPageNameSnapshot m_names;  // the store mutex is held for the visit
};
