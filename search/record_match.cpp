// Looking a search's words up in one words record, and the addresses of the
// pages found. See record_match.h.
#include "search/record_match.h"

#include "search/words_cache.h"
#include "services/error_log.h"
#include "services/statistics.h"
#include "store/group_keys.h"
#include "store/group_records.h"
#include "store/store_bucket.h"

PageMask MatchingPages(EntryCursor& cursor, const char* key, const std::vector<std::string>& words,
                       PageMask range, int32_t* allWords) {
    if (IsPagesKey(key)) return PageMask();  // pages records are not searched themselves
    *allWords = 0;
    // A record that cannot be read is skipped and left as it is: a search
    // never changes the store (only a write to that dictionary or a repair
    // drops it).
    const std::shared_ptr<const CWordsIndex> index =
        SearchWordsCache().Find(*cursor.bucket, *cursor.keyRecord);
    if (!index->IsSound()) {
        LogError("Damaged dictionary record %s in %s", key, cursor.bucket->Path().c_str());
        return PageMask();
    }
    g_pagesChecked.AddSaturated(256);
    const CStoredWords stored(*cursor.bucket, *cursor.keyRecord);
    PageMask candidates = range;
    for (const std::string& word : words) {
        candidates =
            index->FindWord(candidates, word.data(), static_cast<int>(word.size()), &stored);
        if (!candidates.Any()) return candidates;
    }
    *allWords = 1;
    return candidates;
}

CCandidateAddresses::CCandidateAddresses(EntryCursor& cursor, const char* wordsKey,
                                         PageMask candidates)
    : m_candidates(candidates), m_names(cursor.PageNameFileOfWordsRecord(wordsKey)) {
    if (!m_candidates.Any()) return;
    // The sibling pages record; a missing or unreadable one leaves the page
    // table empty, so every candidate's address comes out empty.
    GroupLoadOptions options;
    options.addMissingKeys = true;
    if (!LoadGroupPages(*cursor.bucket, PagesKeyOf(wordsKey), m_dictionary, options))
        m_dictionary.masks.Clear();
}

bool CCandidateAddresses::Next(int* maskNumber, std::string* address) {
    while (m_candidates.Any()) {
        const int m = m_candidates.Lowest();
        m_candidates.Clear(m);
        *address = m_dictionary.masks.PageName(m, m_names);
        if (!address->empty()) {
            *maskNumber = m;
            return true;
        }
        LogError("blank url found:");
    }
    return false;
}
