// The page search: the next stored page after the search position that holds
// every search word. Walks the page store circularly with ForEach while the
// store mutex is held for the whole search.
#include <cstdint>
#include <string>

#include "dictionary/dictionary.h"
#include "dictionary/letter_table.h"
#include "platform/le_coding.h"
#include "platform/word_fold.h"
#include "search/search_state.h"
#include "search/words_cache.h"
#include "services/error_log.h"
#include "services/statistics.h"
#include "store/body_store.h"
#include "store/group_keys.h"
#include "store/group_records.h"
#include "store/named_mutex.h"
#include "store/page_name_file.h"
#include "store/process_stores.h"
#include "store/store_bucket.h"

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

// Turns the candidates of one dictionary into the first page whose address is
// known and differs from the current address. Returns true when found.
bool TakeFirstCandidate(CSearchState& state, CDictionary& dictionary, PageMask candidates,
                        EntryCursor& cursor, const char* key) {
    const CPageNameFile pageNameFile(cursor.PageNameFileOfWordsRecord(key));
    bool found = false;
    while (!found && candidates.Any()) {
        int m = candidates.Lowest();
        cursor.maskNumber = m;
        std::string address = dictionary.masks.PageName(m, pageNameFile);
        if (address.empty()) {
            LogError("blank url found:");
        } else if (address != state.currentAddress) {
            state.foundAddress = address;
            state.position = StorePosition{cursor.bucketNumber, cursor.ordinal, m, cursor.phase};
            found = true;
        }
        candidates.Clear(m);
    }
    return found;
}

int32_t MatchCallback(void* context, EntryCursor& cursor, const char* key) {
    auto& state = *static_cast<CSearchState*>(context);
    if (IsPagesKey(key)) return kEnumContinue;  // pages records are not searched themselves

    // The words record is looked up where it lies, kept across searches
    // while its bucket file stays as it was read (search/words_cache.h). One
    // that cannot be read is skipped and left as it is: a search never
    // changes the store (only a write to that dictionary or a repair drops
    // it).
    const std::shared_ptr<const CWordsIndex> words =
        SearchWordsCache().Find(*cursor.bucket, *cursor.keyRecord);
    if (!words->IsSound()) {
        LogError("Damaged dictionary record %s in %s", key, cursor.bucket->Path().c_str());
        return kEnumContinue;
    }
    g_pagesChecked.AddSaturated(256);
    state.allWords = 1;

    PageMask candidates = RangeMask(state.position.maskNumber, cursor.phase);
    for (const std::string& word : state.searchWords) {
        candidates = words->FindWord(candidates, word.data(), static_cast<int>(word.size()));
        if (!candidates.Any()) {
            state.allWords = 0;
            break;
        }
    }
    if (state.allWords == 0) return kEnumContinue;

    // The sibling pages record; a missing or unreadable one leaves the page
    // table empty, so every candidate's address comes out empty.
    CDictionary dictionary;
    GroupLoadOptions options;
    options.addMissingKeys = true;
    if (!LoadGroupPages(*cursor.bucket, PagesKeyOf(key), dictionary, options))
        dictionary.masks.Clear();
    return TakeFirstCandidate(state, dictionary, candidates, cursor, key) ? kEnumStop
                                                                          : kEnumContinue;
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
