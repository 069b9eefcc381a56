// The browser interfaces' identifiers: each is its own, and none repeats one
// of the system's class or interface identifiers.
#include "browser/browser_interfaces.h"

#include <gtest/gtest.h>

#include <vector>

#include "services/identifiers.h"

// Each pair is compared once, because j starts after i: 18 identifiers give 153 comparisons. GUID
// equality compares every field, and a failure names both positions in the list.
TEST(BrowserInterfaces, IdentifiersAreDistinct) {
    const std::vector<GUID> ids = {IID_IWebBrowser2,
                                   IID_IHTMLDocument2,
                                   IID_IHTMLElement,
                                   IID_IOleWindow,
                                   IID_IInputObjectSite,
                                   IID_IOleCommandTarget,
                                   IID_IServiceProvider,
                                   IID_IBrowserEventConnection,
                                   DIID_DWebBrowserEvents2,
                                   SID_SWebBrowserApp,
                                   IID_IUnknown,
                                   CLSID_Trove,
                                   CLSID_Kiv,
                                   CLSID_SearchResult,
                                   IID_ITrove,
                                   IID_IKiv,
                                   IID_ISearchResult,
                                   LIBID_PATHMERELib};
    for (size_t i = 0; i < ids.size(); ++i)
        for (size_t j = i + 1; j < ids.size(); ++j)
            EXPECT_FALSE(ids[i] == ids[j]) << i << " and " << j;
}
