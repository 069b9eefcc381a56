// The ranked list's walk over the page store (see ranked_search.h).
#include "search/ranked_search.h"

#include <algorithm>
#include <cstddef>
#include <ctime>
#include <memory>
#include <set>
#include <string_view>
#include <utility>

#include "dictionary/page_table.h"
#include "platform/text_codec.h"
#include "platform/word_fold.h"
#include "search/best_pages.h"
#include "search/kept_rank_facts.h"
#include "search/page_score.h"
#include "search/record_match.h"
#include "search/search_state.h"
#include "search/search_term_cache.h"
#include "store/body_store.h"
#include "store/group_keys.h"
#include "store/group_records.h"
#include "store/named_mutex.h"
#include "store/page_name_file.h"
#include "store/process_stores.h"
#include "store/store_bucket.h"

namespace {

bool IsOfSite(const std::string& address, const std::string& site) {
    if (site.empty()) return true;
    const std::string host = HostOf(address);
    return host == site || (host.size() > site.size() && host.ends_with(site) &&
                            host[host.size() - site.size() - 1] == '.');
}

struct Walk {
    const RankRequest* request = nullptr;
    std::vector<std::string> indexWords;    // as the index looks them up
    std::vector<std::string> searchWords;   // as the score compares them
    std::vector<WordSignature> signatures;  // of searchWords
    std::set<std::pair<uint32_t, std::string>> visited;
    std::vector<std::string> groups;  // the page-name file of each group scored
    CBestPages best{0};               // the pages kept: those before the offset too
    int32_t matched = 0;
    int64_t now = 0;
};

// A group's pages by mask number (null: none).
using PagesByNumber = std::vector<const CDictionaryMask*>;

PagesByNumber PagesOf(const CDictionaryMaskTable& masks) {
    PagesByNumber byNumber(CDictionaryMaskTable::kCapacity, nullptr);
    for (const auto& entry : masks.entries)
        if (entry && entry->maskNumber < byNumber.size()) byNumber[entry->maskNumber] = entry.get();
    return byNumber;
}

void ScoreGroup(Walk& walk, EntryCursor& cursor, const char* wordsKey, PageMask candidates) {
    CDictionary pages;
    GroupLoadOptions options;
    options.addMissingKeys = true;
    if (!LoadGroupPages(*cursor.bucket, PagesKeyOf(wordsKey), pages, options)) return;
    const std::string nameFile = cursor.PageNameFileOfWordsRecord(wordsKey);
    const std::shared_ptr<const GroupRankFacts> facts = KeptRankFacts().Find(nameFile);
    const CPageNameSnapshot names(nameFile);  // read only where the address must be known
    const auto group = static_cast<uint32_t>(walk.groups.size());
    walk.groups.push_back(nameFile);
    const PagesByNumber entries = PagesOf(pages.masks);
    const RankRequest& request = *walk.request;
    const size_t n = walk.searchWords.size();
    std::string folded;
    while (candidates.Any()) {
        const int number = candidates.Lowest();
        candidates.Clear(number);
        const CDictionaryMask* entry = entries[static_cast<size_t>(number)];
        if (!entry) continue;
        const RankFacts& known = facts->byNumber[static_cast<size_t>(number)];
        if (!known.hasName) continue;  // a page without an address is passed over
        // A title entry left by a page that has gone is not this page's.
        const bool titled = known.hasTitle && known.pageKey == entry->pageKey;
        RankedPage page;
        page.captured = titled ? known.captured : entry->time;
        if (page.captured < request.since || (request.until != 0 && page.captured >= request.until))
            continue;
        // The score is built up from what is kept. Where the signatures say
        // the address may hold search words, the most its parts could add
        // with them stands in until the address is read; a page that cannot
        // reach the best so far is only counted.
        PageSignals signals;
        signals.wordCount = titled ? known.wordCount : 0;
        signals.ageSeconds = walk.now - page.captured;
        if (titled && WordsItMayHold(known.title, walk.signatures) != 0)
            signals.title =
                MatchWords(FoldedForWords(facts->TitleOf(known), true, &folded), walk.searchWords);
        signals.leaf = {known.leafWords, WordsItMayHold(known.leaf, walk.signatures)};
        signals.path = {0, WordsItMayHold(known.path, walk.signatures)};
        const bool addressMayMatch = (signals.leaf.found | signals.path.found) != 0;
        // With a site asked for, the address decides whether the page counts.
        if (request.site.empty() && walk.best.StaysOut(PageScore(n, signals))) {
            ++walk.matched;
            continue;
        }
        if (addressMayMatch || !request.site.empty()) {
            page.address = names.ReadName(number);
            if (page.address.empty() || !IsOfSite(page.address, request.site)) continue;
            if (addressMayMatch)
                MatchAddress(FoldedForWords(page.address, false, &folded), walk.searchWords,
                             &signals);
        }
        page.score = PageScore(n, signals);
        ++walk.matched;
        if (walk.best.StaysOut(page.score)) continue;
        if (titled) page.title = facts->TitleOf(known);
        walk.best.Offer({std::move(page), group, number});
    }
}

int32_t WalkCallback(void* context, EntryCursor& cursor, const char* key) {
    Walk& walk = *static_cast<Walk*>(context);
    // A group may be visited in two passes (either side of the start).
    if (IsPagesKey(key) || !walk.visited.emplace(cursor.bucketNumber, key).second)
        return kEnumContinue;
    int32_t allWords = 0;
    const PageMask candidates =
        MatchingPages(cursor, key, walk.indexWords, PageMask::Full(), &allWords);
    if (candidates.Any()) ScoreGroup(walk, cursor, key, candidates);
    return kEnumContinue;
}

}  // namespace

std::string HostOf(const std::string& address) {
    const size_t scheme = address.find("//");
    if (scheme == std::string::npos) return "";
    const size_t start = scheme + 2;
    const size_t end = address.find_first_of("/?#:", start);
    std::string host = address.substr(start, end == std::string::npos ? end : end - start);
    for (char& c : host)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return host;
}

RankedList RankPages(const RankRequest& request) {
    RankedList list;
    Walk walk;
    walk.request = &request;
    const std::string folded = FoldCodePageForWords(request.searchText);
    walk.indexWords = SplitSearchText(folded);
    if (walk.indexWords.empty() || g_pageStore == nullptr) return list;
    if (request.remember) g_termCache.Touch(request.searchText);
    for (std::string& word : ComparableWords(folded))
        if (std::find(walk.searchWords.begin(), walk.searchWords.end(), word) ==
            walk.searchWords.end())
            walk.searchWords.push_back(std::move(word));
    walk.signatures = SearchSignatures(walk.searchWords);
    walk.now = std::time(nullptr);
    walk.best = CBestPages(request.limit == 0 ? 0 : request.offset + request.limit);
    std::vector<RankedPage> best;
    {
        CMclAutoLock lock(g_pageStore->Mutex());  // for the whole walk, as for a search
        if (!lock.Held()) return list;
        g_pageStore->ForEach(&WalkCallback, &walk, StorePosition{}, true);
        // The addresses of the best, read while no write can come in between.
        std::vector<std::unique_ptr<CPageNameSnapshot>> names(walk.groups.size());
        best = walk.best.Finish([&](uint32_t group, int maskNumber) {
            if (!names[group])
                names[group] = std::make_unique<CPageNameSnapshot>(walk.groups[group]);
            return names[group]->ReadName(maskNumber);
        });
    }
    list.matched = walk.matched;
    const size_t skipped = std::min(request.offset, best.size());
    best.erase(best.begin(), best.begin() + static_cast<std::ptrdiff_t>(skipped));
    list.pages = std::move(best);
    return list;
}
