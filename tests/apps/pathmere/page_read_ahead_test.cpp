// Reading an import's pages ahead on a thread of its own: the pages come out
// in the order of the files with their own outcomes, no more than the given
// number are read before they are taken, and stopping early ends cleanly.
#include "apps/pathmere/page_read_ahead.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

namespace {

std::vector<std::string> Files(int count) {
    std::vector<std::string> files;
    for (int i = 0; i < count; ++i) files.emplace_back("page" + std::to_string(i) + ".html");
    return files;
}

}  // namespace

TEST(PageReadAhead, PagesComeInFileOrderWithTheirOwnOutcome) {
    // Reading takes longer for some files than for the ones after them.
    CPageReadAhead pages(
        Files(40),
        [](const std::string& file, ReadPage* read) {
            const int n = std::stoi(file.substr(4));
            std::this_thread::sleep_for(std::chrono::microseconds((n * 7919) % 500));
            read->ok = n % 3 != 0;
            read->bytes = static_cast<size_t>(n);
            if (!read->ok) read->reason = "refused " + std::to_string(n);
        },
        3);
    ReadPage read;
    int expected = 0;
    while (pages.Next(&read)) {
        EXPECT_EQ(read.file, Files(40)[static_cast<size_t>(expected)]);
        EXPECT_EQ(read.bytes, static_cast<size_t>(expected));
        EXPECT_EQ(read.ok, expected % 3 != 0);
        EXPECT_EQ(read.reason, read.ok ? "" : "refused " + std::to_string(expected));
        ++expected;
    }
    EXPECT_EQ(expected, 40);
    EXPECT_FALSE(pages.Next(&read));
}

// Waits (a loaded machine may be slow) until count reaches at least value.
static bool Reaches(const std::atomic<int>& count, int value) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (count.load() < value && std::chrono::steady_clock::now() < until)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    return count.load() >= value;
}

TEST(PageReadAhead, ReadsNoFurtherAheadThanAsked) {
    std::atomic<int> started{0};
    CPageReadAhead pages(
        Files(10), [&](const std::string&, ReadPage*) { ++started; }, 2);
    // Nothing taken yet: two pages read, the third waits for room.
    ASSERT_TRUE(Reaches(started, 2));
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_EQ(started.load(), 2);
    ReadPage read;
    ASSERT_TRUE(pages.Next(&read));
    ASSERT_TRUE(Reaches(started, 3));
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_EQ(started.load(), 3);
}

TEST(PageReadAhead, StoppingBeforeTheEndAndWithNoFilesEndsCleanly) {
    {
        CPageReadAhead pages(
            Files(100), [](const std::string&, ReadPage* read) { read->ok = true; }, 4);
        ReadPage read;
        ASSERT_TRUE(pages.Next(&read));
    }
    CPageReadAhead none(
        {}, [](const std::string&, ReadPage*) { FAIL() << "no file to read"; }, 2);
    ReadPage read;
    EXPECT_FALSE(none.Next(&read));
}

// A large file is read only once every page before it has been taken and the
// caller waits for the next; small files around it are read ahead as usual.
TEST(PageReadAhead, ALargeFileIsReadAlone) {
    const std::filesystem::path folder =
        std::filesystem::temp_directory_path() / ("read_alone_" + std::to_string(getpid()));
    std::filesystem::create_directories(folder);
    std::vector<std::string> files;
    for (int i = 0; i < 8; ++i) {
        files.push_back((folder / ("page" + std::to_string(i) + ".html")).string());
        std::ofstream(files.back()) << std::string(i == 5 ? 5000 : 10, 'x');
    }
    std::atomic<int> taken{0};
    std::atomic<int> takenWhenLargeRead{-1};
    std::atomic<int> startedBeforeTake5{0};
    {
        CPageReadAhead pages(
            files,
            [&](const std::string& file, ReadPage*) {
                if (file == files[5]) takenWhenLargeRead = taken.load();
                if (file == files[6] || file == files[7]) ++startedBeforeTake5;
            },
            3, 1000);
        ReadPage read;
        for (int i = 0; i < 8; ++i) {
            // A slow caller: room to read ahead, were it allowed.
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
            if (i == 5) {
                EXPECT_EQ(startedBeforeTake5.load(), 0) << "nothing read past the large file";
            }
            ASSERT_TRUE(pages.Next(&read));
            EXPECT_EQ(read.file, files[static_cast<size_t>(i)]);
            taken = i + 1;
        }
        EXPECT_FALSE(pages.Next(&read));
    }
    EXPECT_EQ(takenWhenLargeRead.load(), 5);
    std::filesystem::remove_all(folder);
}
