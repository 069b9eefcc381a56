// CapturePage over fake browser objects and the real CDictionary word set:
// what a job receives, what makes a capture give no job, the order of the
// calls on the browser, reference balance, counters and the hand-off.
#include "browser/page_capture.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "browser/indexing_handoff.h"
#include "browser/indexing_worker.h"
#include "platform/text_codec.h"
#include "services/statistics.h"
#include "support/fake_browser.h"
#include "support/temp_dir.h"

namespace {

using Words = std::set<std::string>;

// Jobs handed over during a test. Each one is owned through unique_ptr, so clearing the vector in
// SetUp or TearDown deletes it.
std::vector<std::unique_ptr<CPageJob>> g_handedJobs;

// SetUp installs this as g_indexingHandler, so a captured job lands here rather than with an
// indexing worker, and the test owns it.
void KeepJob(CPageJob* job) { g_handedJobs.emplace_back(job); }

// The words of a job's word set; each must carry all 256 page bits.
Words JobWords(const CPageJob& job) {
    Words words;
    CDictionaryWordIterator walk;
    std::string word;
    // The walk starts from all page bits and ends when Next returns a mask with no bit set.
    for (PageMask mask = walk.Start(job.m_words, PageMask::Full(), word); mask.Any();
         mask = walk.Next(word)) {
        EXPECT_EQ(mask, PageMask::Full()) << word;
        words.insert(word);
    }
    return words;
}

// One CPageCapture serves every capture in a test, so each capture also checks that the object
// leaves no current job behind.
class PageCaptureTest : public ::testing::Test {
  protected:
    void SetUp() override {
        g_handedJobs.clear();
        g_indexingHandler = &KeepJob;
    }
    void TearDown() override {
        // The handler is reset so the global no longer points at this fixture's function once the
        // test ends.
        g_indexingHandler = nullptr;
        g_handedJobs.clear();
    }

    // Captures page once; returns the job handed over, or null.
    CPageJob* Capture(CFakePage& page) {
        const size_t before = g_handedJobs.size();
        const int32_t count = g_captureCount;
        capture.CapturePage(&page.browser);
        EXPECT_EQ(g_captureCount, count + 1);
        // Every interface the capture obtained from the fake objects must have been released
        // again.
        EXPECT_TRUE(page.ReferencesBalanced());
        EXPECT_EQ(capture.CurrentJob(), nullptr);
        // An unchanged count means nothing was handed over, which is the null result the no-job
        // tests expect.
        if (g_handedJobs.size() == before) return nullptr;
        EXPECT_EQ(g_handedJobs.size(), before + 1);
        return g_handedJobs.back().get();
    }

    // A fresh page is built per call, and an absent title or body leaves that field unset, as the
    // null-title and null-HTML cases do.
    Words CaptureWords(const std::u16string& url, const std::optional<std::u16string>& title,
                       const std::optional<std::u16string>& body) {
        CFakePage page;
        page.document.m_url = url;
        page.document.m_title = title;
        page.body.m_outerHtml = body;
        CPageJob* job = Capture(page);
        // ADD_FAILURE is used instead of ASSERT so a table loop goes on to its next case. The
        // empty set returned here then also fails that case's comparison.
        if (!job) {
            ADD_FAILURE() << "no job";
            return {};
        }
        return JobWords(*job);
    }

    CPageCapture capture;
};

}  // namespace

// The expected words show the address split at separators with dotted prefixes (aa, aa.bb,
// aa.bb.cc). Plural forms are reduced (cats gives cat), entity and script text are dropped, and
// case is folded, so CATS adds nothing new. The log fixes the call order on the browser.
TEST_F(PageCaptureTest, AddressTitleAndBodyGiveOneJob) {
    CFakePage page;
    page.document.m_url = u"http://aa.bb.cc/a/b.html?x=1";
    page.document.m_title = u"Hello, world.";
    page.body.m_outerHtml =
        u"<body><p>Cats &amp; it's</p><script>s=\"<b>no</b>\"</script>CATS more</body>";
    CPageJob* job = Capture(page);
    ASSERT_NE(job, nullptr);
    EXPECT_EQ(job->m_pageAddress, u"http://aa.bb.cc/a/b.html?x=1");
    EXPECT_EQ(job->m_title, "Hello, world.");
    EXPECT_EQ(JobWords(*job),
              (Words{"http", "aa", "aa.bb", "aa.bb.cc", "bb", "cc", "b.html", "html", "hello",
                     "world", "cats", "cat", "it's", "it", "more"}));
    EXPECT_EQ(page.log,
              (std::vector<std::string>{"get_Document", "QueryInterface(IHTMLDocument2)", "get_URL",
                                        "get_title", "get_body", "get_outerHTML"}));
}

TEST_F(PageCaptureTest, WordsOfTitlesAndBodies) {
    // Worked example: the 300 z's give one word of 255 z's, so an overlong run is cut, not
    // dropped.
    struct Case {
        std::u16string title;
        std::u16string body;
        Words words;
    };
    // The address "1" gives no words of its own.
    const std::vector<Case> cases = {
        {u"e.g. U.S.A.", u"", {"e.g", "u.s", "u.", "u.s.a"}},
        {u"boxes cities glass Jones", u"", {"boxes", "boxe", "cities", "glass", "jones", "jone"}},
        {u"'quoted' x x. 1999 42nd", u"", {"quoted", "x", "nd"}},
        {u"", u"<body>foo&nbsp;bar AT&T is here; more</body>", {"foobar", "at", "more"}},
        {u"", u"<body>one<!-- two -->three</body>", {"one", "three"}},
        {u"", u"<body>" + std::u16string(300, u'z') + u"</body>", {std::string(255, 'z')}},
        {u"it\u2019s caf\u00E9", u"", {"it's", "it", "cafe"}},
        {u"\u041C\u043E\u0441\u043A\u0432\u0430\u00A0Gr\u00F6\u00DFe", u"", {"moskva", "grosse"}},
        {u"Apple APPLE apple", u"<body>APPLES</body>", {"apple", "apples"}},
    };
    // The UTF-8 title names the failing case; cases that have only a body show an empty name.
    for (const auto& c : cases)
        EXPECT_EQ(CaptureWords(u"1", c.title, c.body), c.words) << Utf16ToUtf8(c.title);
}

// Nothing to capture: no job, no worker, but the event is still counted.
TEST_F(PageCaptureTest, NoDocumentOrNoAddressGivesNoJob) {
    struct Case {
        const char* name;
        // Each case spoils one step of an otherwise complete page; arrange runs after the defaults
        // are set.
        void (*arrange)(CFakePage&);
    };
    const std::vector<Case> cases = {
        {"document call fails", [](CFakePage& p) { p.browser.m_documentResult = E_FAIL; }},
        {"no document", [](CFakePage& p) { p.browser.m_document = nullptr; }},
        {"not an HTML document", [](CFakePage& p) { p.document.m_isHtml = false; }},
        {"address call fails", [](CFakePage& p) { p.document.m_urlResult = E_FAIL; }},
        {"null address", [](CFakePage& p) { p.document.m_url.reset(); }},
        {"empty address", [](CFakePage& p) { p.document.m_url = u""; }},
    };
    for (const auto& c : cases) {
        CFakePage page;
        page.document.m_url = u"http://example.org/";
        page.document.m_title = u"Title words";
        page.body.m_outerHtml = u"<body>body words</body>";
        c.arrange(page);
        EXPECT_EQ(Capture(page), nullptr) << c.name;
    }
    const int32_t count = g_captureCount;
    // A null browser is called directly because there is no fake page whose references could be
    // checked. It still counts as a capture and hands nothing over.
    capture.CapturePage(nullptr);
    EXPECT_EQ(g_captureCount, count + 1);
    EXPECT_TRUE(g_handedJobs.empty());
}

// A missing title or body drops only that part.
TEST_F(PageCaptureTest, MissingTitleOrBodyKeepsTheRest) {
    // The address "site:1" contributes only "site", and the title and body each contribute "words"
    // and "word". Dropping one part therefore leaves the same set, and dropping both leaves "site"
    // alone.
    struct Case {
        const char* name;
        void (*arrange)(CFakePage&);
        Words words;
    };
    const std::vector<Case> cases = {
        {"null title",
         [](CFakePage& p) { p.document.m_title.reset(); },
         {"site", "body", "words", "word"}},
        {"title call fails",
         [](CFakePage& p) { p.document.m_titleResult = E_FAIL; },
         {"site", "body", "words", "word"}},
        {"no body",
         [](CFakePage& p) { p.document.m_body = nullptr; },
         {"site", "title", "words", "word"}},
        {"body call fails",
         [](CFakePage& p) { p.document.m_bodyResult = E_FAIL; },
         {"site", "title", "words", "word"}},
        {"null HTML",
         [](CFakePage& p) { p.body.m_outerHtml.reset(); },
         {"site", "title", "words", "word"}},
        {"HTML call fails",
         [](CFakePage& p) { p.body.m_outerHtmlResult = E_FAIL; },
         {"site", "title", "words", "word"}},
        {"empty HTML",
         [](CFakePage& p) { p.body.m_outerHtml = u""; },
         {"site", "title", "words", "word"}},
        {"nothing but the address",
         [](CFakePage& p) {
             p.document.m_title.reset();
             p.document.m_body = nullptr;
         },
         {"site"}},
    };
    for (const auto& c : cases) {
        CFakePage page;
        page.document.m_url = u"site:1";
        page.document.m_title = u"title words";
        page.body.m_outerHtml = u"<body>body words</body>";
        c.arrange(page);
        CPageJob* job = Capture(page);
        // ASSERT ends the test at the first case with no job, since JobWords would otherwise read
        // through null.
        ASSERT_NE(job, nullptr) << c.name;
        EXPECT_EQ(JobWords(*job), c.words) << c.name;
    }
}

// A page reached at a #fragment is the page without it: one document, kept
// once, and the fragment's words are not the page's.
TEST_F(PageCaptureTest, TheFragmentIsNotPartOfThePage) {
    // The empty fragment checks that an address without "#" is kept unchanged. "#a#b" checks that
    // the cut begins at the first "#".
    for (const char16_t* fragment : {u"", u"#", u"#section-two", u"#a#b"}) {
        CFakePage page;
        page.document.m_url = std::u16string(u"http://docs.example/guide.html") + fragment;
        page.document.m_title = u"Guide \u2014 caf\u00e9";
        CPageJob* job = Capture(page);
        ASSERT_NE(job, nullptr);
        EXPECT_EQ(job->m_pageAddress, u"http://docs.example/guide.html");
        EXPECT_EQ(job->m_title, "Guide \xe2\x80\x94 caf\xc3\xa9");  // as given, in UTF-8
        // "#section-two" would have given "section", so its absence shows the words come from the
        // address after the fragment is cut.
        EXPECT_EQ(JobWords(*job).count("section"), 0u);
    }
    // An address that is a fragment alone names no page.
    CFakePage page;
    // Cutting at "#" leaves an empty address, which gives no job, like the empty-address case.
    page.document.m_url = u"#only";
    EXPECT_EQ(Capture(page), nullptr);
}

TEST_F(PageCaptureTest, AddressWithoutWordsStillGivesAJob) {
    // The job is declared outside the block, so the page is destroyed before the job is read. The
    // job must therefore keep its own copy of the address.
    CPageJob* job = nullptr;
    {
        CFakePage page;
        // Only digits and separators, so the address gives no words, yet a job is still handed
        // over.
        page.document.m_url = u"1:2/3";
        page.document.m_title.reset();
        page.document.m_body = nullptr;
        job = Capture(page);
    }
    ASSERT_NE(job, nullptr);
    EXPECT_TRUE(JobWords(*job).empty());
    EXPECT_EQ(job->m_pageAddress, u"1:2/3");
}

// Every UTF-16 unit in a body: the word set accepts every word offered, so
// nothing is logged, and every stored word is made of word characters.
TEST_F(PageCaptureTest, EveryUtf16UnitInTheBodyIsAccepted) {
    std::u16string body = u"<body>";
    // Units start at 1, leaving out NUL. After every seventh unit "ab" is added, so letters meet
    // many different neighbours.
    for (uint32_t u = 1; u <= 0xFFFF; ++u) {
        body.push_back(static_cast<char16_t>(u));
        if (u % 7 == 0) body += u"ab";
    }
    CFakePage page;
    page.document.m_url = u"1";
    page.body.m_outerHtml = body;
    // Created just before the capture, so Added() holds only what this capture logs.
    LogWatch watch;
    CPageJob* job = Capture(page);
    ASSERT_NE(job, nullptr);
    EXPECT_EQ(watch.Added(), "");
    for (const std::string& word : JobWords(*job))
        for (char c : word) EXPECT_TRUE(letters::IsWordCharacter(static_cast<uint8_t>(c))) << word;
}

TEST_F(PageCaptureTest, WordsWithoutACurrentJobAreIgnored) {
    // With no current job, AddPageWord still reports success, and the split and strip calls create
    // no job.
    EXPECT_TRUE(capture.AddPageWord("word", 4));
    capture.SplitWords("some words", 10);
    capture.StripHtml(u"<p>more words</p>");
    EXPECT_EQ(capture.CurrentJob(), nullptr);
}

// With no handler installed the job goes to an indexing worker, which
// deletes it through its virtual destructor, exactly once.
TEST(IndexingHandoff, WithoutAHandlerTheJobIsDeleted) {
    // Static, so the local class's destructor can reach it without a capture.
    static int deleted = 0;
    class CountedJob : public CPageJob {
      public:
        CountedJob() : CPageJob(u"x") {}
        ~CountedJob() override { ++deleted; }
    };
    // With no handler, StartIndexing passes the job to an indexing worker instead.
    g_indexingHandler = nullptr;
    deleted = 0;
    StartIndexing(new CountedJob);
    // Waiting ensures the worker has deleted the job before the count is read.
    WaitForIndexWorkers();
    EXPECT_EQ(deleted, 1);
    // A null job has nothing to delete, so the count stays at one.
    StartIndexing(nullptr);
    EXPECT_EQ(deleted, 1);
}
