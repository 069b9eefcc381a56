// From capture to navigation: a Trove in the helper role captures pages the
// browser completes, the indexing workers write them to the page store, and
// a Trove in the toolbar role finds them with the search commands and sends
// the browser to each in turn.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "browser/band_test_support.h"
#include "browser/indexing_worker.h"
#include "browser/trove.h"
#include "platform/com/interface_ptr.h"
#include "services/statistics.h"
#include "support/fake_band_site.h"

namespace {

const char* const kPages[] = {
    "http://one.example/cats.html",
    "http://two.example/more/cats.html",
    "http://three.example/tabby?x=1",
};

class RoundTripTest : public BandTest {
  protected:
    void SetUp() override {
        BandTest::SetUp();
        m_browser.AddPage(kPages[0], "Tabby cats", "<body><p>A tabby purrs on the mat.</p></body>");
        m_browser.AddPage(kPages[1], "More cats",
                          "<body><b>Tabby</b> kittens &amp; whiskers</body>");
        m_browser.AddPage(kPages[2], "Tabby", "<body><script>var tabby = 1;</script>mat</body>");
        m_browser.AddPage("http://elsewhere.example/", "Dogs", "<body>no cats here</body>");
    }
    void TearDown() override {
        WaitForIndexWorkers();
        BandTest::TearDown();
    }

    CInterfacePtr<IUnknown> NewTrove() {
        void* object = nullptr;
        EXPECT_EQ(Trove::CreateInstance(nullptr, IID_IUnknown, &object), S_OK);
        return CInterfacePtr<IUnknown>(static_cast<IUnknown*>(object));
    }
    static Trove* TroveOf(IUnknown* object) {
        CInterfacePtr<IDeskBand> band = QueryFor<IDeskBand>(object, IID_IDeskBand);
        return static_cast<Trove*>(band.Get());
    }

    // The browser loads a page; the helper captures it on DocumentComplete
    // and its worker writes it before the test goes on.
    void Visit(const char* url) {
        CBstr address(BstrFromUtf8(url));
        m_browser.Navigate(address.Get(), 0, nullptr, nullptr, nullptr);
        WaitForIndexWorkers();
    }

    // One search command from the toolbar; the address it went to, or "".
    std::string Search(Trove& toolbar, int command) {
        const size_t before = m_browser.m_navigations.size();
        EXPECT_TRUE(ClickToolbarButton(toolbar.Band().Toolbar().Window(), command));
        WaitForIndexWorkers();  // the page the browser went to is captured again
        if (m_browser.m_navigations.size() == before) return "";
        return m_browser.m_navigations.back().url;
    }

    CFakeBrowser m_browser;
};

TEST_F(RoundTripTest, CapturedPagesAreFoundByTheToolbarOneAfterAnother) {
    // The helper object: the browser is its site.
    CInterfacePtr<IUnknown> helper = NewTrove();
    CInterfacePtr<IObjectWithSite> helperSite =
        QueryFor<IObjectWithSite>(helper.Get(), IID_IObjectWithSite);
    helperSite->SetSite(
        static_cast<IWebBrowser2*>(&m_browser));  // no window: E_FAIL, events connected
    ASSERT_EQ(m_browser.m_sinks.size(), 1u);

    const int32_t captures = g_captureCount;
    Visit("http://elsewhere.example/");
    for (const char* page : kPages) Visit(page);
    EXPECT_EQ(g_captureCount, captures + 4);

    // The toolbar: its band site hands it the same browser.
    CFakeBandSite bandSite(m_host, &m_browser);
    CInterfacePtr<IUnknown> toolbarObject = NewTrove();
    CInterfacePtr<IObjectWithSite> toolbarSite =
        QueryFor<IObjectWithSite>(toolbarObject.Get(), IID_IObjectWithSite);
    ASSERT_EQ(toolbarSite->SetSite(static_cast<IOleWindow*>(&bandSite)), S_OK);
    Trove& toolbar = *TroveOf(toolbarObject.Get());
    SetWindowText(toolbar.Band().Toolbar().Edit().Window(), "mat tabby");

    // Pages 1 and 3 hold both words (page 3: "tabby" in its title, "mat" in
    // its body; the script's text is not indexed). Page 2 has no "mat".
    std::vector<std::string> found;
    found.push_back(Search(toolbar, kCommandNextPage));
    // Return in the edit box runs the same command.
    MSG enter = KeyDown(toolbar.Band().Toolbar().Edit().Window(), VK_RETURN);
    CInterfacePtr<IInputObject> input =
        QueryFor<IInputObject>(toolbarObject.Get(), IID_IInputObject);
    EXPECT_EQ(input->TranslateAcceleratorIO(&enter), S_OK);
    const size_t before = m_browser.m_navigations.size();
    PumpWaitingMessages();
    WaitForIndexWorkers();
    ASSERT_EQ(m_browser.m_navigations.size(), before + 1);
    found.push_back(m_browser.m_navigations.back().url);
    EXPECT_EQ(std::set<std::string>(found.begin(), found.end()),
              (std::set<std::string>{kPages[0], kPages[2]}))
        << "each matching page once";
    // The search goes round the store: the next command finds the first page again.
    EXPECT_EQ(Search(toolbar, kCommandNextPage), found[0]);

    // Another text restarts the search: "tabby" alone is on all three pages.
    // (Setting the text completes it like typing does; "tabby" begins no
    // remembered term, so it stays as it is.)
    SetWindowText(toolbar.Band().Toolbar().Edit().Window(), "tabby");
    std::set<std::string> all;
    for (int i = 0; i < 3; ++i) all.insert(Search(toolbar, kCommandNextPage));
    EXPECT_EQ(all, (std::set<std::string>{kPages[0], kPages[1], kPages[2]}));

    // Forget the page found last and go on: it is never found again.
    const std::string forgotten = m_browser.m_navigations.back().url;
    const std::string next = Search(toolbar, kCommandForgetAndNextPage);
    EXPECT_NE(next, forgotten);
    std::set<std::string> left;
    for (int i = 0; i < 4; ++i) left.insert(Search(toolbar, kCommandNextPage));
    left.erase("");
    EXPECT_EQ(left.count(forgotten), 0u) << forgotten;
    EXPECT_EQ(left.size(), 2u);

    // A word no page holds: the browser stays where it is.
    SetWindowText(toolbar.Band().Toolbar().Edit().Window(), "giraffe");
    EXPECT_EQ(Search(toolbar, kCommandNextPage), "");
    EXPECT_TRUE(g_termCache.FindTerm("giraffe"));

    toolbarSite->SetSite(nullptr);
    m_browser.Quit();
    EXPECT_TRUE(m_browser.m_sinks.empty());
}

}  // namespace
