// The toolbar's search and status page commands.
#include "search/search_commands.h"

#include "browser/browser_interfaces.h"
#include "host/runtime_context.h"
#include "platform/bstr_text.h"
#include "search/search_term_cache.h"
#include "store/body_store.h"

namespace {

void NavigateTo(IWebBrowser2* browser, const std::string& address) {
    CBstr url(BstrFromAnsi(address));
    CBstr empty1(BstrFromAnsi("")), empty2(BstrFromAnsi("")), empty3(BstrFromAnsi(""));
    browser->Navigate(url.Get(), 0, empty1.Get(), empty2.Get(), empty3.Get());
}

}  // namespace

void GoToNextPage(CSearchState& state, IWebBrowser2* browser, ISearchTextSource& source,
                  bool forget) {
    if (browser == nullptr) return;
    BSTR location = nullptr;
    if (FAILED(browser->get_LocationURL(&location))) location = nullptr;
    state.currentAddress = BstrToAnsi(location);
    SysFreeString(location);
    browser->Stop();

    if (source.TextLength() == 0) return;
    std::string text;
    if (!source.ReadText(text)) return;

    g_termCache.Touch(text);
    if (text != state.searchText) {
        state.searchText = text;
        state.position = CSearchState::StartPosition();
    } else if (forget && g_pageStore != nullptr) {
        g_pageStore->ForgetPage(state.foundAddress.c_str());
    }
    state.foundAddress.clear();
    state.FindNextPage();
    if (!state.foundAddress.empty()) NavigateTo(browser, state.foundAddress);
}

void OpenStatusPage(IWebBrowser2* browser) {
    if (browser == nullptr) return;
    NavigateTo(browser, g_statusPageUrl);
}
