// The search state of one browser window's toolbar: the text of the last
// search command, the place in the page store of the page found last, the
// address found and the address the browser showed. Used only by the
// toolbar's own thread.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "store/store_enumeration.h"

class CSearchState {
  public:
    // Finds the next stored page after the search position that holds every
    // word of the search text (folded as a page's words are, see
    // platform/word_fold.h) and differs from the current address. Holds the
    // store mutex for the whole search. Writes foundAddress and position only
    // when a page is found; callers empty foundAddress before the call.
    void FindNextPage();

    // The start position for a new search text: bucket 0, ordinal 0, mask
    // number 0, phase 2.
    static StorePosition StartPosition() { return StorePosition{0, 0, 0, 2}; }

    int32_t allWords = 0;
    StorePosition position = StartPosition();
    std::string searchText;
    std::string foundAddress;
    std::string currentAddress;
    std::vector<std::string> searchWords;
};

// Cuts a search text into runs of word characters, keeping their bytes as
// typed (no case folding, no trimming, duplicates kept).
std::vector<std::string> SplitSearchText(const std::string& text);
