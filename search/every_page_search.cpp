// One walk round the page store for every page with the search's words. See
// every_page_search.h.
#include "search/every_page_search.h"

#include <set>
#include <vector>

#include "dictionary/page_table.h"
#include "platform/word_fold.h"
#include "search/record_match.h"
#include "search/search_state.h"
#include "search/search_term_cache.h"
#include "services/statistics.h"
#include "store/body_store.h"
#include "store/named_mutex.h"
#include "store/process_stores.h"

namespace {

struct Walk {
    std::vector<std::string> words;
    const std::function<void(const std::string&)>* found = nullptr;
    // Presses go on from the page found last, which the browser then shows:
    // a page is passed over while it is the one shown, and the walk ends at
    // the first page that would be found a second time.
    std::string shown;
    std::set<std::string> seen;
    int32_t allWords = 0;
};

int32_t WalkCallback(void* context, EntryCursor& cursor, const char* key) {
    Walk& walk = *static_cast<Walk*>(context);
    // The walk starts where a new search does (CSearchState::StartPosition).
    const PageMask candidates = MatchingPages(
        cursor, key, walk.words, RangeMask(CSearchState::StartPosition().maskNumber, cursor.phase),
        &walk.allWords);
    CCandidateAddresses addresses(cursor, key, candidates);
    int maskNumber = 0;
    std::string address;
    while (addresses.Next(&maskNumber, &address)) {
        if (address == walk.shown) continue;
        if (!walk.seen.insert(address).second) return kEnumStop;
        (*walk.found)(address);
        walk.shown = address;
    }
    return kEnumContinue;
}

}  // namespace

int32_t FindEveryPage(const std::string& searchText,
                      const std::function<void(const std::string& address)>& found) {
    g_termCache.Touch(searchText);
    Walk walk;
    walk.words = SplitSearchText(FoldCodePageForWords(searchText));
    walk.found = &found;
    if (g_pageStore != nullptr) {
        CMclAutoLock lock(g_pageStore->Mutex());  // for the whole walk, as for a search
        const double start = MillisecondsNow();
        if (lock.Held())
            g_pageStore->ForEach(&WalkCallback, &walk, CSearchState::StartPosition(), true);
        g_searchTimeMs += MillisecondsNow() - start;
    }
    const int32_t pages = static_cast<int32_t>(walk.seen.size());
    g_searchCount.AddSaturated(pages + 1);
    return pages;
}
