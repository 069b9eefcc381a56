// Tests of the search timing kept across processes: the file in the data
// folder, what a damaged file reads as, concurrent adds under the lock, and
// a process's counters saved once each.
#include "services/search_totals.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "services/context_paths.h"
#include "services/statistics.h"
#include "support/temp_dir.h"

namespace {

// The milliseconds are summed as doubles, so EXPECT_DOUBLE_EQ allows for rounding in the last
// places.
void ExpectTotals(const SearchTotals& totals, int64_t searches, int64_t pagesChecked,
                  double searchMs) {
    EXPECT_EQ(totals.searches, searches);
    EXPECT_EQ(totals.pagesChecked, pagesChecked);
    EXPECT_DOUBLE_EQ(totals.searchMs, searchMs);
}

void WriteFile(const std::string& path, const std::string& bytes) {
    // Writes the bytes unchanged in binary mode, replacing any file at that path.
    std::ofstream(path, std::ios::binary) << bytes;
}

TEST(SearchTotals, AddsUpAcrossCallsAndReadsBack) {
    TempDir folder;
    ExpectTotals(ReadSearchTotals(folder.path()), 0, 0, 0);
    // 2 + 1 searches, 512 + 256 pages and 1000.25 + 500.5 ms sum to 3, 768 and 1500.75.
    ASSERT_TRUE(AddSearchTotals(folder.path(), {2, 512, 1000.25}));
    ASSERT_TRUE(AddSearchTotals(folder.path(), {1, 256, 500.5}));
    ExpectTotals(ReadSearchTotals(folder.path()), 3, 768, 1500.75);
}

TEST(SearchTotals, AFileThatCannotBeReadCountsAsNoSearches) {
    const struct {
        const char* what;
        std::string bytes;
    } cases[] = {
        {"empty", ""},
        {"not numbers", "three searches\n"},
        {"cut short", "3 768"},
        {"negative", "-3 768 1500\n"},
        {"not a number of milliseconds", "3 768 nan\n"},
        {"longer than such a file can be", "3 768 1500" + std::string(400, ' ')},
    };
    // Each case writes search_times.txt in a fresh folder. A file that is empty, not numbers, cut
    // short, negative, nan or too long must read as all zeros.
    for (const auto& c : cases) {
        TempDir folder;
        WriteFile(folder / "search_times.txt", c.bytes);
        ExpectTotals(ReadSearchTotals(folder.path()), 0, 0, 0);
        // An add starts again from nothing.
        ASSERT_TRUE(AddSearchTotals(folder.path(), {1, 256, 10}));
        ExpectTotals(ReadSearchTotals(folder.path()), 1, 256, 10);
    }
}

std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

TEST(SearchTotals, LinesAddUpAndADamagedOneCountsAsNoSearches) {
    const struct {
        const char* what;
        std::string bytes;
        SearchTotals read;
    } cases[] = {
        {"two lines", "3 768 1500\n1 256 2.5\n", {4, 1024, 1502.5}},
        {"a damaged line between", "3 768 1500\nthree\n1 256 2.5\n", {4, 1024, 1502.5}},
        {"an add cut short", "3 768 1500\n1 25", {3, 768, 1500}},
        {"a line with more", "3 768 1500\n1 256 2.5 7\n", {3, 768, 1500}},
    };
    // Each line holds searches, pages and milliseconds, and lines add up. A damaged line between
    // two good ones is skipped, giving 3 + 1 = 4 searches. A last line cut short, or a line with a
    // fourth number, adds nothing.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir folder;
        WriteFile(folder / "search_times.txt", c.bytes);
        ExpectTotals(ReadSearchTotals(folder.path()), c.read.searches, c.read.pagesChecked,
                     c.read.searchMs);
        // The next add keeps what was read and leaves a file without damage.
        ASSERT_TRUE(AddSearchTotals(folder.path(), {1, 256, 10}));
        ExpectTotals(ReadSearchTotals(folder.path()), c.read.searches + 1,
                     c.read.pagesChecked + 256, c.read.searchMs + 10);
        // The file must end in a newline and hold only digits, dots, spaces and newlines.
        const std::string text = ReadFile(folder / "search_times.txt");
        EXPECT_EQ(text.back(), '\n');
        EXPECT_EQ(text.find_first_not_of("0123456789. \n"), std::string::npos) << text;
    }
}

// An add writes a line at the end of the file it finds, without replacing
// it; the file never grows past a line more than 512 bytes.
TEST(SearchTotals, AnAddAppendsAndALongFileIsFolded) {
    TempDir folder;
    const std::string path = folder / "search_times.txt";
    ASSERT_TRUE(AddSearchTotals(folder.path(), {1, 256, 0.5}));
    struct stat first {};
    ASSERT_EQ(::stat(path.c_str(), &first), 0);
    ASSERT_TRUE(AddSearchTotals(folder.path(), {1, 256, 0.5}));
    struct stat second {};
    ASSERT_EQ(::stat(path.c_str(), &second), 0);
    // The same inode shows the second add went into the existing file. Each line writes the
    // milliseconds with three decimals.
    EXPECT_EQ(first.st_ino, second.st_ino);
    EXPECT_EQ(ReadFile(path), "1 256 0.500\n1 256 0.500\n");

    for (int i = 2; i < 500; ++i) ASSERT_TRUE(AddSearchTotals(folder.path(), {1, 256, 0.5}));
    ExpectTotals(ReadSearchTotals(folder.path()), 500, 500 * 256, 250);
    // Each line "1 256 0.500\n" is 12 bytes, so 500 unfolded lines would pass 6000 bytes. The sums
    // must still be 500, 128000 and 250.
    EXPECT_LT(ReadFile(path).size(), 600u);
}

TEST(SearchTotals, ConcurrentAddsAreAllKept) {
    TempDir folder;
    constexpr int kThreads = 4;
    constexpr int kAdds = 40;
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([&] {
            for (int i = 0; i < kAdds; ++i) AddSearchTotals(folder.path(), {1, 256, 2});
        });
    for (std::thread& thread : threads) thread.join();
    ExpectTotals(ReadSearchTotals(folder.path()), kThreads * kAdds, kThreads * kAdds * 256,
                 kThreads * kAdds * 2.0);
}

// The data folder and the search counters of a test, put back after it.
class SavedSearchesTest : public ::testing::Test {
  protected:
    // Saves the global data folder, points it at this test's folder, and zeros and restarts the
    // counters, so nothing counted or saved carries over.
    void SetUp() override {
        std::memcpy(m_dataFolder, g_dataFolder, sizeof m_dataFolder);
        std::strncpy(g_dataFolder, m_folder.path().c_str(), kPathBufferSize - 1);
        SetCounters(0, 0, 0);
        RestartSearchTotals();
    }
    // Counters are zeroed and restarted while the test folder is still set. Only then is the old
    // data folder copied back.
    void TearDown() override {
        SetCounters(0, 0, 0);
        RestartSearchTotals();
        std::memcpy(g_dataFolder, m_dataFolder, sizeof m_dataFolder);
    }
    static void SetCounters(int32_t searches, int32_t pagesChecked, double searchMs) {
        g_searchCount = searches;
        g_pagesChecked = pagesChecked;
        g_searchTimeMs = searchMs;
    }

    TempDir m_folder;
    char m_dataFolder[kPathBufferSize] = {};
};

TEST_F(SavedSearchesTest, EachSearchIsSavedOnceAndCountedOnce) {
    // Another process searched this store before.
    ASSERT_TRUE(AddSearchTotals(m_folder.path(), {13, 3328, 130}));
    // With zero counters, AllSearchTotals gives just what the file holds.
    ExpectTotals(AllSearchTotals(), 13, 3328, 130);

    SetCounters(2, 512, 20);
    // The file's 13 plus the counters' 2 gives 15. After the save the file holds 15, and
    // AllSearchTotals still gives 15, not 17.
    ExpectTotals(AllSearchTotals(), 15, 3840, 150);
    SaveSearchTotals();
    ExpectTotals(ReadSearchTotals(m_folder.path()), 15, 3840, 150);
    ExpectTotals(AllSearchTotals(), 15, 3840, 150);

    SaveSearchTotals();  // nothing new
    ExpectTotals(ReadSearchTotals(m_folder.path()), 15, 3840, 150);

    SetCounters(3, 768, 25);
    // Only the growth since the last save is unsaved: 3 - 2 searches, 768 - 512 pages and 25 - 20
    // ms.
    ExpectTotals(UnsavedSearchTotals(), 1, 256, 5);
    SaveSearchTotals();
    ExpectTotals(ReadSearchTotals(m_folder.path()), 16, 4096, 155);
}

// A press saves at most once per interval; what it leaves is saved by the
// next full save (the module's unload) and counted meanwhile by this process.
TEST_F(SavedSearchesTest, PressesSaveAtMostOncePerInterval) {
    SetCounters(1, 256, 10);
    SaveSearchTotalsNowAndThen();
    ExpectTotals(ReadSearchTotals(m_folder.path()), 1, 256, 10);
    SetCounters(2, 512, 20);
    // A second call within the interval writes nothing, while this process still counts 2, 512 and
    // 20.
    SaveSearchTotalsNowAndThen();
    ExpectTotals(ReadSearchTotals(m_folder.path()), 1, 256, 10);
    ExpectTotals(AllSearchTotals(), 2, 512, 20);
    SaveSearchTotals();
    ExpectTotals(ReadSearchTotals(m_folder.path()), 2, 512, 20);
}

TEST_F(SavedSearchesTest, WithoutADataFolderNothingIsWritten) {
    // With an empty folder path the save writes nowhere, and the counters still show in
    // AllSearchTotals. Once the path is set back, the file reads as no searches.
    g_dataFolder[0] = '\0';
    SetCounters(2, 512, 20);
    SaveSearchTotals();
    ExpectTotals(AllSearchTotals(), 2, 512, 20);
    std::strncpy(g_dataFolder, m_folder.path().c_str(), kPathBufferSize - 1);
    ExpectTotals(ReadSearchTotals(m_folder.path()), 0, 0, 0);
}

}  // namespace
