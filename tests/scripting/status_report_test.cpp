// The status report, the page count and the timing text over a real page
// store in a temporary folder.
#include "scripting/status_report.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "scripting_support.h"
#include "services/context_paths.h"
#include "services/error_log.h"
#include "services/search_totals.h"
#include "services/settings.h"
#include "services/statistics.h"
#include "support/page_store_fixture.h"
#include "support/temp_dir.h"

namespace {

// Members are built in declaration order and destroyed in reverse. So the counters are saved and
// zeroed before the sandbox exists, and they are restored only after it is gone.
class StatusReportTest : public ::testing::Test {
  protected:
    // The string starts non-empty, yet no expected report contains that text, so BuildStatusReport
    // must replace its contents rather than append. The check also requires it to return a
    // reference to the same string it was given.
    std::string Report() {
        std::string status = "left over from before";
        EXPECT_EQ(&BuildStatusReport(status), &status);
        return status;
    }

    CountersGuard counters;
    RuntimeSandbox sandbox;
    AddressWordsCheckOff exactWords;
};

// A dictionary of 3 pages whose pages record is 35 bytes and words record
// 989 bytes: 20 root letters a..t; a, b and c each lead to 40 two-letter
// words, d..t are words themselves; the 137 words lie on pages 0, 1, 2 in
// turn, one page each.
std::vector<StoredPage> ThreePages() {
    // Words are collected in a fixed order so that the round-robin below puts each on one known
    // page.
    std::vector<std::string> words;
    std::string seconds = "abcdefghijklmnopqrstuvwxyz";
    // Bytes 0x81..0x8E add 14 more second letters to the 26, giving 40 per root letter: 3 × 40 =
    // 120 two-letter words, plus the 17 single words d..t, makes 137.
    for (int b = 0x81; b <= 0x8E; ++b) seconds.push_back(static_cast<char>(b));
    for (char first : std::string("abc"))
        for (char second : seconds) words.push_back(std::string{first, second});
    for (char single = 'd'; single <= 't'; ++single) words.push_back(std::string(1, single));
    std::vector<StoredPage> pages = {
        {"http://one.example/", {}}, {"http://two.example/", {}}, {"http://three.example/", {}}};
    // Word i goes to page i % 3, so the pages hold 46, 46 and 45 words, and no word is repeated.
    for (size_t i = 0; i < words.size(); ++i) pages[i % 3].words.push_back(words[i]);
    return pages;
}
// 3 pages and 137 words. The average frequency is 1.00 because every word is on exactly one page.
// The 140 letters are the 20 root letters plus 3 × 40 second letters.
constexpr const char* kThreePagesRow =
    "<tr><td>3</td><td>137</td><td>1.00</td><td>140</td><td>4</td><td>0</td><td>0</td></tr>";

// The settings are left as the sandbox has them. The report then holds only the error section, and
// the dictionary is never walked, so the counters stay at zero.
TEST_F(StatusReportTest, DefaultReportIsTheErrorSectionOnly) {
    ASSERT_TRUE(sandbox.built);
    PutDictionary(4, 0, ThreePages());
    LogError("something went wrong %d", 7);
    EXPECT_EQ(Report(), "<h3>Errors Logged</h3>" + g_errorLog.Text());
    EXPECT_EQ(g_storedPages, 0) << "only the table's walk counts";
    EXPECT_EQ(g_storageBytes, 0);
}

// Needs an error log that nothing has written to: when other tests of this
// program have logged already, the test runs alone in a new process.
TEST_F(StatusReportTest, EmptyLogGivesEmptyDefaultReportAndNoErrorSection) {
    // Earlier tests in this process may already have logged. In the child process started by
    // RunTestAlone, a non-empty log is a hard failure, which also stops the child from spawning
    // another copy of itself.
    if (!g_errorLog.IsEmpty()) {
        ASSERT_FALSE(RunningAlone()) << "the log is not empty in a process of its own";
        // The child's output is discarded, so only its exit status, 0 when its one test passed,
        // reaches this process.
        EXPECT_EQ(RunTestAlone(), 0);
        return;
    }
    ASSERT_TRUE(sandbox.built);
    EXPECT_EQ(Report(), "");
    PutDictionary(4, 0, ThreePages());
    // Setting 3 asks for the table and the error section. With nothing logged, no "Errors Logged"
    // heading appears at all.
    g_settings.StatusReport = 3;
    // 35 + 989 = 1024 bytes over 3 pages is 341.3 bytes, which prints as 0.33kb; 1024 bytes is 0
    // whole Mb.
    const std::string tableAndStorage = std::string(kTableHead) + "</tr>" + kThreePagesRow +
                                        "</table><br>Total storage 0Mb, per page 0.33kb<br>";
    EXPECT_EQ(Report(), tableAndStorage);
    LogError("Cannot add word %d", 576);
    EXPECT_EQ(Report(), tableAndStorage + "<h3>Errors Logged</h3><br>Cannot add word 576<br>");
}

// Setting 2 shows the table but not the errors, so the logged line must not appear. An empty store
// gives a header-only table and no storage line.
TEST_F(StatusReportTest, TableOfAnEmptyStoreHasNoRowsAndNoStorageLine) {
    LogError("logged, but bit 1 is clear");
    g_settings.StatusReport = 2;
    EXPECT_EQ(Report(), std::string(kTableHead) + "</tr></table>");
    EXPECT_EQ(g_storedPages, 0);
    EXPECT_EQ(g_storageBytes, 0);
}

TEST_F(StatusReportTest, OneDictionaryGivesOneRowAndTheStorageLine) {
    PutDictionary(4, 0, ThreePages());
    // These record sizes are asserted first so that the storage totals below rest on known
    // numbers.
    ASSERT_EQ(EntryBytes(4, "u0").size(), 35u);
    ASSERT_EQ(EntryBytes(4, "0").size(), 989u);
    g_settings.StatusReport = 2;
    EXPECT_EQ(Report(), std::string(kTableHead) + "</tr>" + kThreePagesRow +
                            "</table><br>Total storage 0Mb, per page 0.33kb<br>");
    // The walk adds the bytes of both records of each dictionary, and the number of pages found.
    EXPECT_EQ(g_storageBytes, 35 + 989);
    EXPECT_EQ(g_storedPages, 3);
}

// 18 = 16 + 2: the table with the check columns, and no error section. Rows come in bucket order,
// 4 then 9. The second row has 1 page, 2 words and 9 letters, since "alpha" and "beta" share no
// first letter.
TEST_F(StatusReportTest, Bit16AddsTheCheckColumns) {
    PutDictionary(4, 0, ThreePages());
    PutDictionary(9, 2, {{"http://nine.example/", {"alpha", "beta"}}});
    g_settings.StatusReport = 18;
    EXPECT_EQ(
        Report(),
        std::string(kTableHead) + kCheckHead + "</tr>" +
            "<tr><td>3</td><td>137</td><td>1.00</td><td>140</td><td>4</td><td>0</td><td>0</td>"
            "<td>/4_u0.ini 0</td><td>0</td><td>0</td></tr>"
            "<tr><td>1</td><td>2</td><td>1.00</td><td>9</td><td>8</td><td>0</td><td>0</td>"
            "<td>/9_u2.ini 0</td><td>0</td><td>0</td></tr>"
            "</table>" +
            "<br>Total storage 0Mb, per page 0.27kb<br>");
    // 1115 bytes / 4 pages = 278.75 bytes, which prints as 0.27kb.
    EXPECT_EQ(g_storageBytes, 35 + 989 + 15 + 76);  // 1115 bytes over 4 pages
    EXPECT_EQ(g_storedPages, 4);
}

TEST_F(StatusReportTest, RowsFollowTheWalkOrderWithBucketZerosFirstEntryLast) {
    // Each dictionary has a different page count, 1 to 4, so a row's first cell shows which
    // dictionary it came from.
    PutDictionary(0, 0, {{"http://a/", {"x"}}}, /*pagesFirst=*/true);  // u0 at ordinal 0
    PutDictionary(3, 0, {{"http://b/", {"x"}}, {"http://c/", {"x"}}});
    PutDictionary(0, 1, {{"http://d/", {"x"}}, {"http://e/", {"x"}}, {"http://f/", {"x"}}});
    PutDictionary(
        16, 0,
        {{"http://g/", {"x"}}, {"http://h/", {"x"}}, {"http://i/", {"x"}}, {"http://j/", {"x"}}});
    g_settings.StatusReport = 2;
    const std::string report = Report();
    // The index at + 8 skips the 8 characters of "<tr><td>", giving the first digit of the page
    // count. This works because every count here is a single digit.
    std::vector<char> firstCells;
    for (size_t at = report.find("<tr><td>"); at != std::string::npos;
         at = report.find("<tr><td>", at + 1))
        firstCells.push_back(report[at + 8]);
    // "3241" means bucket 0 dictionary 1, then bucket 3, then bucket 16, then bucket 0 dictionary
    // 0 last.
    EXPECT_EQ(std::string(firstCells.begin(), firstCells.end()), "3241");
    EXPECT_EQ(g_storedPages, 10);
}

// Each unreadable pages record is logged once and listed with 0 pages, but it stays in the store.
// Its 9 bytes still count toward storage: 1033 bytes / 3 pages = 344.3 bytes, which prints as
// 0.34kb. The empty record adds nothing.
TEST_F(StatusReportTest, UnreadablePagesRecordIsLoggedShownAndKept) {
    PutDictionary(4, 0, ThreePages());
    PutRawEntry(2, "u5", std::string("\x07 damaged", 9));
    PutRawEntry(2, "u6", "");  // no data reads as empty, which is no pages record
    g_settings.StatusReport = 2;
    LogWatch log;
    const std::string expected = std::string(kTableHead) + "</tr>" + kThreePagesRow + "</table>";
    const std::string damaged =
        "<h3>Damaged Records</h3>"
        "bucket 2, dictionary u5: neither record can be read (0 pages)<br>"
        "bucket 2, dictionary u6: neither record can be read (0 pages)<br>";
    std::string report = Report();
    EXPECT_EQ(report, expected + "<br>Total storage 0Mb, per page 0.34kb<br>" + damaged);
    EXPECT_EQ(log.Added(),
              "<br>failed to load dictionary file 314<br>"
              "<br>failed to load dictionary file 314<br>");
    EXPECT_EQ(g_storageBytes, 35 + 989 + 9);
    EXPECT_TRUE(HasEntry(2, "u5"));
    EXPECT_TRUE(HasEntry(2, "u6"));

    LogWatch again;
    // Building the report a second time gives the same text, so the first build neither removed
    // nor rewrote the damaged records.
    EXPECT_EQ(Report(), report) << "the report changes nothing";
}

// When only the words record fails, the pages record can still be read. The row keeps its 2 pages,
// and the damaged section lists each page address, indented.
TEST_F(StatusReportTest, UnreadableWordsRecordStillGivesItsRow) {
    PutDictionary(7, 1, {{"http://a/", {"word"}}, {"http://b/", {"word"}}});
    PutRawEntry(7, "1", std::string("\x01\x09\x00\x00\x00\x00", 6));  // 9 arrays, 1 present
    g_settings.StatusReport = 2;
    EXPECT_EQ(
        Report(),
        std::string(kTableHead) + "</tr>" +
            "<tr><td>2</td><td>0</td><td>0.00</td><td>0</td><td>1</td><td>0</td><td>1</td></tr>"
            "</table><br>Total storage 0Mb, per page 0.02kb<br>"  // 31 bytes / 2
            "<h3>Damaged Records</h3>"
            "bucket 7, dictionary u1: the words record cannot be read (2 pages)<br>"
            "&nbsp;&nbsp;&nbsp;&nbsp;http://a/<br>&nbsp;&nbsp;&nbsp;&nbsp;http://b/<br>");
    EXPECT_TRUE(HasEntry(7, "1")) << "the report changes nothing";
}

// An empty words record counts 0 bytes, so the 15 bytes are the one-page pages record alone, and
// the row still counts its page.
TEST_F(StatusReportTest, PagesRecordWithoutWordsRecordCountsItsPages) {
    PutDictionary(7, 1, {{"http://a/", {"word"}}});
    PutRawEntry(7, "1", "");
    g_settings.StatusReport = 2;
    const std::string report = Report();
    EXPECT_NE(report.find("<tr><td>1</td><td>0</td><td>0.00</td><td>0</td><td>1</td>"),
              std::string::npos)
        << report;
    EXPECT_EQ(g_storedPages, 1);
    EXPECT_EQ(g_storageBytes, 15);
}

// Megabytes are truncated: 1048575 bytes shows 0Mb and 1048576 shows 1Mb. Kilobytes per page are
// rounded to 2 places: 5000000 / 1000 / 1024 = 4.883, which prints 4.88. With 2147483647 bytes,
// 2047.99 Mb is truncated to 2047, while 2097151.999 kb rounds up to 2097152.00. Starting from "x"
// checks that the line is appended.
TEST(StatusReportStorageLine, WholeMegabytesAndKilobytesPerPage) {
    struct Case {
        int32_t bytes;
        int32_t pages;
        const char* line;
    };
    const Case cases[] = {
        {35 + 989, 3, "<br>Total storage 0Mb, per page 0.33kb<br>"},
        {5000000, 1000, "<br>Total storage 4Mb, per page 4.88kb<br>"},
        {1048575, 1, "<br>Total storage 0Mb, per page 1024.00kb<br>"},
        {1048576, 1, "<br>Total storage 1Mb, per page 1024.00kb<br>"},
        {2147483647, 1, "<br>Total storage 2047Mb, per page 2097152.00kb<br>"},
        {0, 5, "<br>Total storage 0Mb, per page 0.00kb<br>"},
    };
    for (const Case& c : cases) {
        std::string html = "x";
        AppendStorageLine(html, c.bytes, c.pages);
        EXPECT_EQ(html, std::string("x") + c.line) << c.bytes << " / " << c.pages;
    }
}

// With bit 1 set, PageCount walks the store and stores the total in g_storedPages. Without it,
// PageCount returns that stored total unchanged.
TEST_F(StatusReportTest, PageCountWalksWithBit1AndRepeatsTheLastTotalWithout) {
    LogWatch log;
    PutDictionary(4, 0, ThreePages());
    PutDictionary(11, 0, {{"http://x/", {"w"}}, {"http://y/", {"w"}}});
    g_settings.StatusReport = 1;
    EXPECT_EQ(PageCount(), 5);
    EXPECT_EQ(g_storedPages, 5);

    PutDictionary(12, 0, {{"http://z/", {"w"}}});
    g_settings.StatusReport = 0;
    EXPECT_EQ(PageCount(), 5) << "without bit 1 the last total is repeated";
    g_settings.StatusReport = 1;
    EXPECT_EQ(PageCount(), 6);

    g_settings.StatusReport = 2;
    Report();
    g_settings.StatusReport = 0;
    EXPECT_EQ(PageCount(), 6) << "a report with the table counted 6";
    Report();
    // A report without the table leaves the stored total at 0, which PageCount then repeats.
    EXPECT_EQ(PageCount(), 0) << "a report without the table counts nothing";
    EXPECT_EQ(log.Added(), "");
}

// The unreadable record is skipped and logged, but kept. A second walk still finds the 3 readable
// pages.
TEST_F(StatusReportTest, PageCountSkipsAnUnreadablePagesRecordAndKeepsIt) {
    PutDictionary(4, 0, ThreePages());
    PutRawEntry(5, "u3", "\x01\x05");
    g_settings.StatusReport = 1;
    LogWatch log;
    EXPECT_EQ(PageCount(), 3);
    EXPECT_EQ(log.Added(), "<br>failed to load dictionary file 353<br>");
    EXPECT_TRUE(HasEntry(5, "u3"));
    EXPECT_EQ(PageCount(), 3);
}

// g_storedPages is set to 99 first. Getting 0 therefore shows that the walk ran and found nothing,
// rather than repeating the old total. Only the start of the report is compared, because the error
// section may follow.
TEST_F(StatusReportTest, WithoutAContextTheWalksFindNothing) {
    ReleaseRuntimeContext();
    g_settings.StatusReport = 3;
    g_storedPages = 99;
    EXPECT_EQ(PageCount(), 0);
    std::string status;
    BuildStatusReport(status);
    EXPECT_EQ(status.rfind(std::string(kTableHead) + "</tr></table>", 0), 0u);
}

// --- timing text ---

struct TimingCase {
    // The label streamed with a failure, so a failing case can be told apart.
    const char* what;
    int32_t statusReport;
    int32_t searches;
    double searchMs;
    int32_t pagesChecked;
    int32_t captures;
    const char* text;
};

// Each case sets every counter it uses, so cases do not depend on their order. Worked figures:
// 1000 ms / 2 searches gives 0.50 seconds, and 512 pages / 1 s gives 512 per second. 2000 ms / 4
// captures gives 0.5000 per page. A case with searches but no pages checked still reads as no
// searches.
TEST(TimingText, FormsChosenByTheSetting) {
    CountersGuard counters;
    const Settings saved = g_settings;
    g_captureTimeMs = 2000;
    g_findTimeMs = 400;
    g_loadTimeMs = 200;
    g_saveTimeMs = 100;
    const TimingCase cases[] = {
        {"no search yet", 1, 0, 0, 0, 4, "No Searches carried out"},
        {"no search yet, rate form", 0, 0, 0, 0, 4, "No Searches carried out"},
        {"searches that read no dictionary", 3, 5, 12, 0, 4, "No Searches carried out"},
        {"default: 250 ms and 750 ms", 1, 2, 1000, 512, 4, "0.50 seconds<br>"},
        {"bit 1 clear: the rate", 0, 2, 1000, 512, 4, "0.50 seconds, 512 pages checked/second"},
        {"bit 2 alone is still the rate form", 2, 2, 1000, 512, 4,
         "0.50 seconds, 512 pages checked/second"},
        {"bits 1 and 2: the long form", 3, 2, 1000, 512, 4,
         "0.50 seconds, 512 pages checked/second<br> 0.5000 process time per page<br>"
         "0.1000 find dictionary time per page<br>0.0500 load dictionary time per page<br>"
         "0.0250 save dictionary time per page"},
        {"rounding", 0, 3, 1000, 768, 4, "0.33 seconds, 768 pages checked/second"},
        {"long searches", 1, 1, 123456789, 256, 4, "123456.79 seconds<br>"},
    };
    for (const TimingCase& c : cases) {
        g_settings.StatusReport = c.statusReport;
        g_searchCount = c.searches;
        g_searchTimeMs = c.searchMs;
        g_pagesChecked = c.pagesChecked;
        g_captureCount = c.captures;
        EXPECT_EQ(TimingText(), c.text) << c.what;
    }
    g_settings = saved;
}

// Searches made by processes that have ended (a command line's) count as
// much as this process's own.
TEST(TimingText, CountsTheSearchesOfEveryProcessOnTheDataFolder) {
    CountersGuard counters;
    const Settings saved = g_settings;
    TempDir folder;
    char dataFolder[kPathBufferSize];
    // The whole buffer is copied so that it can be put back exactly at the end.
    std::memcpy(dataFolder, g_dataFolder, sizeof dataFolder);
    std::strncpy(g_dataFolder, folder.path().c_str(), kPathBufferSize - 1);
    g_settings.StatusReport = 0;
    EXPECT_EQ(TimingText(), "No Searches carried out");
    ASSERT_TRUE(AddSearchTotals(folder.path(), {13, 3328, 6500}));
    // Totals read from the folder: 6500 ms / 13 searches gives 0.50 seconds, and 3328 pages / 6.5
    // s gives 512 per second.
    EXPECT_EQ(TimingText(), "0.50 seconds, 512 pages checked/second");
    g_searchCount = 1;
    g_pagesChecked = 256;
    g_searchTimeMs = 500;
    // Adding this process's own 1 search, 256 pages and 500 ms gives 14 searches, 3584 pages and
    // 7000 ms. That still works out to 0.50 seconds and 512 per second, so both sources were
    // summed.
    EXPECT_EQ(TimingText(), "0.50 seconds, 512 pages checked/second");
    std::memcpy(g_dataFolder, dataFolder, sizeof dataFolder);
    g_settings = saved;
}

// A total search time of 0 (searches faster than the clock) and no capture
// in this process would divide by zero: those figures print as 0.
TEST(TimingText, FiguresWithoutMeasuredTimeOrCapturesPrintAsZero) {
    CountersGuard counters;
    const Settings saved = g_settings;
    const TimingCase cases[] = {
        {"no search time: no rate", 0, 2, 0, 512, 4, "0.00 seconds, 0 pages checked/second"},
        {"no capture: per-page figures", 3, 2, 1000, 512, 0,
         "0.50 seconds, 512 pages checked/second<br> 0.0000 process time per page<br>"
         "0.0000 find dictionary time per page<br>0.0000 load dictionary time per page<br>"
         "0.0000 save dictionary time per page"},
        {"neither", 3, 1, 0, 256, 0,
         "0.00 seconds, 0 pages checked/second<br> 0.0000 process time per page<br>"
         "0.0000 find dictionary time per page<br>0.0000 load dictionary time per page<br>"
         "0.0000 save dictionary time per page"},
    };
    for (const TimingCase& c : cases) {
        // Each case runs with capture times of 0 and 5 ms. The zeroed figures must not depend on
        // them.
        for (double captureMs : {0.0, 5.0}) {
            g_captureTimeMs = g_findTimeMs = g_loadTimeMs = g_saveTimeMs = captureMs;
            g_settings.StatusReport = c.statusReport;
            g_searchCount = c.searches;
            g_searchTimeMs = c.searchMs;
            g_pagesChecked = c.pagesChecked;
            g_captureCount = c.captures;
            const std::string text = TimingText();
            EXPECT_EQ(text, c.text) << c.what << " capture ms " << captureMs;
            // A division by zero would print as inf or nan, so neither text may appear.
            EXPECT_EQ(text.find("inf"), std::string::npos);
            EXPECT_EQ(text.find("nan"), std::string::npos);
        }
    }
    g_settings = saved;
}

}  // namespace
