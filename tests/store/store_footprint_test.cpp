// Tests of MeasureStoreFootprint: the bytes of a data folder's files and the
// capture span that its page-title files record.
#include "store/store_footprint.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "store/page_titles.h"
#include "support/temp_dir.h"

namespace {

// Builds a title entry whose page key and title follow from its mask number; a capture time of 0
// marks a page without a time, which the footprint leaves out of its span.
PageTitle Captured(uint16_t maskNumber, int64_t captured) {
    PageTitle page;
    page.maskNumber = maskNumber;
    page.pageKey = 1000u + maskNumber;
    page.captured = captured;
    page.title = "page " + std::to_string(maskNumber);
    return page;
}

// Sums only regular files directly in folder, since directory_iterator does not descend, so the
// 100 bytes under locks are outside this total and the equality check below expects the footprint
// to count the same files.
int64_t FolderBytes(const std::string& folder) {
    int64_t bytes = 0;
    for (const auto& item : std::filesystem::directory_iterator(folder))
        if (item.is_regular_file()) bytes += static_cast<int64_t>(item.file_size());
    return bytes;
}

// Both an existing empty folder and a path that does not exist must give zero bytes and zero times
// rather than fail.
TEST(StoreFootprint, AnEmptyOrMissingFolderHoldsNothing) {
    TempDir folder;
    for (const std::string& path : {folder.path(), folder / "missing"}) {
        const StoreFootprint footprint = MeasureStoreFootprint(path);
        EXPECT_EQ(footprint.bytes, 0) << path;
        EXPECT_EQ(footprint.oldestCapture, 0) << path;
        EXPECT_EQ(footprint.newestCapture, 0) << path;
    }
}

TEST(StoreFootprint, BytesOfEveryFileAndTheSpanOfEveryTitleFile) {
    TempDir folder;
    ASSERT_TRUE(WriteTitleFile(folder / "0_u0.titles", {Captured(0, 1700000300), Captured(1, 0)}));
    ASSERT_TRUE(
        WriteTitleFile(folder / "3_u1.titles", {Captured(4, 1700000100), Captured(5, 1700000900)}));
    std::ofstream(folder / "3.dds", std::ios::binary) << std::string(5000, 'x');
    // A damaged title file counts for its bytes and holds no pages.
    std::ofstream(folder / "7_u0.titles", std::ios::binary) << "not a title file";
    std::filesystem::create_directory(folder / "locks");
    std::ofstream(folder / "locks/inside", std::ios::binary) << std::string(100, 'x');

    // The oldest time comes from 3_u1 and the newest from it too, while 0_u0's 1700000300 lies
    // between, so the span is taken across every title file.
    const StoreFootprint footprint = MeasureStoreFootprint(folder.path());
    EXPECT_EQ(footprint.bytes, FolderBytes(folder.path()));
    EXPECT_GT(footprint.bytes, 5000);
    EXPECT_EQ(footprint.oldestCapture, 1700000100) << "a page without a time does not count";
    EXPECT_EQ(footprint.newestCapture, 1700000900);
}

}  // namespace
