// The ranked list over a real page store: the best page first with its
// title and date, the filters by site and capture time, pages of a store
// written before titles were kept, titles that leave with their page, and a
// damaged title file.
#include "search/ranked_search.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "browser/indexing_worker.h"
#include "browser/page_job.h"
#include "platform/code_page.h"
#include "store/page_titles.h"
#include "store/process_stores.h"
#include "support/index_test_util.h"

namespace {

void Index(const std::string& address, const std::string& title,
           const std::vector<std::string>& words) {
    CPageJob job(AnsiToUtf16(address));
    job.m_title = title;
    for (const std::string& w : words)
        job.m_words.AddWord(PageMask::Full(), w.data(), static_cast<int>(w.size()));
    IndexPage(&job);
}

std::vector<std::string> Addresses(const RankedList& list) {
    std::vector<std::string> addresses;
    for (const RankedPage& page : list.pages) addresses.push_back(page.address);
    return addresses;
}

RankedList Rank(const std::string& text, size_t limit = 20) {
    RankRequest request;
    request.searchText = text;
    request.limit = limit;
    return RankPages(request);
}

std::vector<std::string> TitleFiles() {
    std::vector<std::string> files;
    for (const auto& item : std::filesystem::directory_iterator(g_dataFolder))
        if (item.path().extension() == ".titles") files.push_back(item.path().string());
    return files;
}

class RankedSearchTest : public testing::Test {
  protected:
    void SetUp() override { ASSERT_TRUE(m_context.Built()); }
    IndexContext m_context;
};

TEST_F(RankedSearchTest, ThePageWithTheWordsInItsTitleComesFirst) {
    Index("http://docs.example/maintenance.html", "Routine Maintenance",
          {"vacuum", "full", "routine", "maintenance"});
    Index("http://docs.example/sql-vacuum.html", "VACUUM", {"vacuum", "full", "command"});
    Index("http://docs.example/other.html", "Other", {"vacuum", "other"});
    const std::time_t before = std::time(nullptr);
    const RankedList list = Rank("vacuum full");
    EXPECT_EQ(list.matched, 2);
    ASSERT_EQ(Addresses(list), (std::vector<std::string>{"http://docs.example/sql-vacuum.html",
                                                         "http://docs.example/maintenance.html"}));
    EXPECT_EQ(list.pages[0].title, "VACUUM");
    EXPECT_LE(list.pages[0].captured, before);
    EXPECT_GT(list.pages[0].captured, before - 60);
    EXPECT_GT(list.pages[0].score, list.pages[1].score);
    // The limit keeps the best.
    EXPECT_EQ(Addresses(Rank("vacuum", 1)),
              (std::vector<std::string>{"http://docs.example/sql-vacuum.html"}));
}

TEST_F(RankedSearchTest, FiltersBySiteAndCaptureTime) {
    Index("http://a.example/x", "A", {"harbour"});
    Index("http://docs.a.example/y", "B", {"harbour"});
    Index("http://ba.example/z", "C", {"harbour"});
    RankRequest request;
    request.searchText = "harbour";
    request.site = "a.example";
    EXPECT_EQ(RankPages(request).matched, 2);  // the host and its subdomain, not ba.example
    request.site = "";
    request.since = std::time(nullptr) + 3600;
    const RankedList later = RankPages(request);
    EXPECT_EQ(later.matched, 0);
    EXPECT_TRUE(later.pages.empty());
}

// A list read a stretch at a time: each stretch follows the one before,
// and together they are the whole list in its order.
TEST_F(RankedSearchTest, StretchesOfTheListFollowEachOther) {
    for (const char* name : {"a", "b", "c", "d", "e"})
        Index(std::string("http://stretch.example/") + name, name, {"quay"});
    const std::vector<std::string> whole = Addresses(Rank("quay"));
    ASSERT_EQ(whole.size(), 5u);
    RankRequest request;
    request.searchText = "quay";
    request.limit = 2;
    std::vector<std::string> read;
    for (size_t offset : {0u, 2u, 4u, 6u}) {
        request.offset = offset;
        const RankedList stretch = RankPages(request);
        EXPECT_EQ(stretch.matched, 5);
        EXPECT_LE(stretch.pages.size(), 2u);
        for (const RankedPage& page : stretch.pages) read.push_back(page.address);
    }
    EXPECT_EQ(read, whole);
}

TEST_F(RankedSearchTest, UntilKeepsThePagesCapturedBefore) {
    Index("http://until.example/a", "A", {"slate"});
    RankRequest request;
    request.searchText = "slate";
    const std::time_t now = std::time(nullptr);
    for (const auto& [until, matched] :
         std::vector<std::pair<int64_t, int>>{{0, 1}, {now + 3600, 1}, {now - 3600, 0}}) {
        request.until = until;
        EXPECT_EQ(RankPages(request).matched, matched) << "until " << until;
    }
    // A range that holds the capture time.
    request.since = now - 3600;
    request.until = now + 3600;
    EXPECT_EQ(RankPages(request).matched, 1);
}

// A store written before titles were kept: the page shows no title, is dated
// by its pages record, and ranks by its address.
TEST_F(RankedSearchTest, PagesWithoutTitlesStillRank) {
    Index("http://old.example/lighthouse.html", "Lighthouse", {"lighthouse", "keeper"});
    Index("http://old.example/keeper-lighthouse-notes.html", "Notes", {"lighthouse", "keeper"});
    for (const std::string& file : TitleFiles()) std::filesystem::remove(file);
    const RankedList list = Rank("lighthouse");
    ASSERT_EQ(list.pages.size(), 2u);
    EXPECT_EQ(list.pages[0].address, "http://old.example/lighthouse.html");
    EXPECT_EQ(list.pages[0].title, "");
    EXPECT_GT(list.pages[0].captured, 0);
}

TEST_F(RankedSearchTest, ForgottenPagesTakeTheirTitlesAlong) {
    Index("http://gone.example/a", "Gone", {"ember"});
    ASSERT_EQ(TitleFiles().size(), 1u);
    g_pageStore->ForgetPage("http://gone.example/a");
    EXPECT_TRUE(TitleFiles().empty());
    EXPECT_EQ(Rank("ember").matched, 0);
}

// A title whose key is not the page's (left by a page that went while its
// number was taken again) is not shown.
TEST_F(RankedSearchTest, ATitleOfAnotherPageIsNotShown) {
    Index("http://kept.example/a", "Kept", {"ember"});
    ASSERT_EQ(TitleFiles().size(), 1u);
    std::vector<PageTitle> titles = ReadTitleFile(TitleFiles()[0]);
    ASSERT_EQ(titles.size(), 1u);
    titles[0].pageKey ^= 1;
    ASSERT_TRUE(WriteTitleFile(TitleFiles()[0], titles));
    const RankedList list = Rank("ember");
    ASSERT_EQ(list.pages.size(), 1u);
    EXPECT_EQ(list.pages[0].title, "");
}

TEST_F(RankedSearchTest, ADamagedTitleFileReadsAsMissingTitles) {
    Index("http://damaged.example/a", "Title", {"cinder"});
    ASSERT_EQ(TitleFiles().size(), 1u);
    std::filesystem::resize_file(TitleFiles()[0], 9);
    const RankedList list = Rank("cinder");
    ASSERT_EQ(list.pages.size(), 1u);
    EXPECT_EQ(list.pages[0].title, "");
    // The next capture writes it whole again.
    Index("http://damaged.example/a", "Title again", {"cinder"});
    EXPECT_EQ(Rank("cinder").pages.at(0).title, "Title again");
}

std::vector<std::string> PageNameFiles() {
    std::vector<std::string> files;
    for (const auto& item : std::filesystem::directory_iterator(g_dataFolder))
        if (item.path().extension() == ".ini") files.push_back(item.path().string());
    return files;
}

// Blanks the name of address in the page-name files ("N=address" -> "N=").
void BlankName(const std::string& address) {
    for (const std::string& file : PageNameFiles()) {
        std::ifstream in(file);
        std::string text, line;
        while (std::getline(in, line)) {
            const size_t equals = line.find('=');
            if (equals != std::string::npos && line.substr(equals + 1) == address)
                line.resize(equals + 1);
            text += line + "\n";
        }
        in.close();
        std::ofstream(file, std::ios::trunc) << text;
    }
}

// Pages that cannot reach the best asked for are counted without their
// address being read: every stretch of every length is still the same part
// of the whole list, with the same count, and a page without a name is
// neither shown nor counted.
TEST_F(RankedSearchTest, AShortListIsTheStartOfTheWholeOne) {
    const std::vector<std::pair<std::string, std::string>> pages = {
        {"http://reach.example/anchor.html", "Anchor"},
        {"http://reach.example/anchor-chain.html", "Anchor chain"},
        {"http://reach.example/anchor/notes.html", "Notes"},
        {"http://reach.example/chain.html", "Chain and anchor and rope"},
        {"http://reach.example/a.html", "Ropes"},
        {"http://reach.example/b.html", "Knots"},
        {"http://reach.example/c.html", "Anchors aweigh"},
        {"http://reach.example/d.html", ""},
    };
    for (size_t i = 0; i < pages.size(); ++i) {
        std::vector<std::string> words = {"anchor"};
        for (size_t extra = 0; extra < i * 40; ++extra)
            words.push_back("w" + std::to_string(extra));
        Index(pages[i].first, pages[i].second, words);
    }
    for (const std::string& blanked : {std::string(), pages[2].first}) {
        if (!blanked.empty()) BlankName(blanked);
        const RankedList whole = Rank("anchor", 100);
        const int expected = static_cast<int>(pages.size()) - (blanked.empty() ? 0 : 1);
        ASSERT_EQ(whole.matched, expected);
        ASSERT_EQ(whole.pages.size(), static_cast<size_t>(expected));
        for (size_t limit = 1; limit <= pages.size(); ++limit)
            for (size_t offset = 0; offset <= pages.size(); ++offset) {
                RankRequest request;
                request.searchText = "anchor";
                request.limit = limit;
                request.offset = offset;
                const RankedList stretch = RankPages(request);
                EXPECT_EQ(stretch.matched, expected) << limit << " from " << offset;
                const std::vector<std::string> all = Addresses(whole);
                const size_t from = std::min(offset, all.size());
                const size_t to = std::min(offset + limit, all.size());
                EXPECT_EQ(Addresses(stretch),
                          std::vector<std::string>(all.begin() + static_cast<long>(from),
                                                   all.begin() + static_cast<long>(to)))
                    << limit << " from " << offset;
            }
    }
}

TEST_F(RankedSearchTest, NoWordsNoPages) {
    Index("http://any.example/", "Any", {"word"});
    EXPECT_EQ(Rank("  ,, ").matched, 0);
}

}  // namespace
