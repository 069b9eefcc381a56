// The toolbar's search and status page commands.
#include "search/search_commands.h"

#include "search/search_term_cache.h"
#include "services/context_paths.h"
#include "services/search_totals.h"
#include "store/body_store.h"
#include "store/process_stores.h"

void GoToNextPage(CSearchState& state, ISearchBrowser* browser, ISearchTextSource& source,
                  bool forget) {
    if (browser == nullptr) return;
    // Kept so that the search passes over the page the browser already shows.
    state.currentAddress = browser->LocationAddress();
    browser->Stop();

    if (source.TextLength() == 0) return;
    std::string text;
    if (!source.ReadText(text)) return;

    g_termCache.Touch(text);
    if (text != state.searchText) {
        state.searchText = text;
        // A new text starts the walk over, while the same text goes on after the page found last.
        state.position = CSearchState::StartPosition();
    } else if (forget && g_pageStore != nullptr) {
        // This uses the page found last, so it must run before foundAddress is cleared below.
        g_pageStore->ForgetPage(state.foundAddress.c_str());
    }
    // FindNextPage sets this only when a page is found, so it stays empty otherwise and nothing is
    // navigated to.
    state.foundAddress.clear();
    state.FindNextPage();
    SaveSearchTotalsNowAndThen();  // so that other processes' status pages count it
    if (!state.foundAddress.empty()) browser->Navigate(state.foundAddress);
}

void OpenStatusPage(ISearchBrowser* browser) {
    if (browser == nullptr) return;
    browser->Navigate(g_statusPageUrl);
}
