// "Every page with these words": each stored page that holds every word of a
// search text, found in one walk round the page store, in the order that
// pressing "Next Page with these words" again and again from a new search
// finds them (search/search_commands.h), until a page would come again.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

// Remembers the text among the search terms, as a press does, then gives
// found each page's address in turn. The store mutex is held for the walk.
// Returns how many pages were found (0 without a context). The counters
// count the presses the same pages take: one per page and the one that
// comes round.
int32_t FindEveryPage(const std::string& searchText,
                      const std::function<void(const std::string& address)>& found);
