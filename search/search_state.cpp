// CSearchState: the page search, the next stored page after the search
// position that holds every search word (it walks the page store circularly
// with ForEach while the store mutex is held for the whole search), and the
// cutting of a search text into words. See search_state.h.
#include "search/search_state.h"

#include <cstdint>
#include <string>

#include "dictionary/letter_table.h"
#include "dictionary/page_table.h"
#include "platform/word_fold.h"
#include "search/record_match.h"
#include "services/statistics.h"
#include "store/body_store.h"
#include "store/named_mutex.h"
#include "store/process_stores.h"

std::vector<std::string> SplitSearchText(const std::string& text) {
    std::vector<std::string> words;
    std::string current;
    for (char c : text) {
        if (letters::IsWordCharacter(static_cast<uint8_t>(c))) {
            current.push_back(c);
        } else if (!current.empty()) {
            words.push_back(current);
            current.clear();
        }
    }
    if (!current.empty()) words.push_back(current);
    return words;
}

namespace {

int32_t MatchCallback(void* context, EntryCursor& cursor, const char* key) {
    auto& state = *static_cast<CSearchState*>(context);
    const PageMask candidates =
        MatchingPages(cursor, key, state.searchWords,
                      RangeMask(state.position.maskNumber, cursor.phase), &state.allWords);
    // The first page whose address is known and differs from the current
    // address.
    CCandidateAddresses addresses(cursor, key, candidates);
    int maskNumber = 0;
    std::string address;
    while (addresses.Next(&maskNumber, &address)) {
        if (address == state.currentAddress) continue;
        state.foundAddress = address;
        state.position =
            StorePosition{cursor.bucketNumber, cursor.ordinal, maskNumber, cursor.phase};
        return kEnumStop;
    }
    return kEnumContinue;
}

}  // namespace

void CSearchState::FindNextPage() {
    g_searchCount.AddSaturated(1);
    allWords = 0;
    searchWords = SplitSearchText(FoldCodePageForWords(searchText));
    if (g_pageStore == nullptr) return;
    CMclAutoLock lock(g_pageStore->Mutex());  // for the whole search, as every bucket takes it
    const double start = MillisecondsNow();
    if (lock.Held()) g_pageStore->ForEach(&MatchCallback, this, position, true);
    g_searchTimeMs += MillisecondsNow() - start;
}
