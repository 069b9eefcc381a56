// The page-title files: what is written reads back, and a file cut short,
// damaged or of another format gives the entries before the damage or none,
// never a crash; replacing, keeping and removing entries.
#include "store/page_titles.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "support/temp_dir.h"

namespace {

PageTitle Entry(uint16_t number, uint32_t key, std::string title) {
    PageTitle entry;
    entry.maskNumber = number;
    entry.pageKey = key;
    entry.captured = int64_t{5} << 32 | 7;  // past 2038: all 64 bits kept
    entry.wordCount = 300 + number;
    entry.title = std::move(title);
    return entry;
}

void ExpectSame(const PageTitle& a, const PageTitle& b) {
    EXPECT_EQ(a.maskNumber, b.maskNumber);
    EXPECT_EQ(a.pageKey, b.pageKey);
    EXPECT_EQ(a.captured, b.captured);
    EXPECT_EQ(a.wordCount, b.wordCount);
    EXPECT_EQ(a.title, b.title);
}

const std::vector<PageTitle> kTwo = {Entry(0, 0x11223344, "Caf\xc3\xa9 \xe2\x80\x94 Menu"),
                                     Entry(255, 0xFFFFFFFE, "")};
// The bytes of the file's head and of an entry before its title
// (docs/formats-titles.md), and where the second entry of kTwo starts.
constexpr size_t kHead = 6;
constexpr size_t kEntryHead = 20;
const size_t kSecond = kHead + kEntryHead + kTwo[0].title.size();

TEST(PageTitles, RoundTrip) {
    const std::vector<PageTitle> read = DecodeTitles(EncodeTitles(kTwo));
    ASSERT_EQ(read.size(), 2u);
    for (size_t i = 0; i < read.size(); ++i) ExpectSame(read[i], kTwo[i]);
    EXPECT_TRUE(DecodeTitles(EncodeTitles({})).empty());
}

TEST(PageTitles, LongTitlesAreCutOnACharacterBoundary) {
    // 511 ASCII bytes and a two-byte character: the character does not fit.
    const std::string title = std::string(511, 'a') + "\xc3\xa9" + "tail";
    EXPECT_EQ(CutTitle(title), std::string(511, 'a'));
    EXPECT_EQ(CutTitle(std::string(600, 'b')).size(), kPageTitleMaxBytes);
    const std::vector<PageTitle> read = DecodeTitles(EncodeTitles({Entry(3, 9, title)}));
    ASSERT_EQ(read.size(), 1u);
    EXPECT_EQ(read[0].title, std::string(511, 'a'));
}

// Every cut of a file gives the whole entries before the cut, in order.
TEST(PageTitles, ACutFileGivesTheEntriesBeforeTheCut) {
    const std::string whole = EncodeTitles(kTwo);
    for (size_t length = 0; length < whole.size(); ++length) {
        const std::vector<PageTitle> read = DecodeTitles(whole.substr(0, length));
        EXPECT_EQ(read.size(), length >= kSecond ? 1u : 0u) << length;
        if (!read.empty()) ExpectSame(read[0], kTwo[0]);
    }
}

TEST(PageTitles, DamagedFilesReadAsMissingTitles) {
    const std::string good = EncodeTitles(kTwo);
    struct Case {
        const char* what;
        size_t at;
        char byte;
        size_t entries;
    } cases[] = {
        {"another format", 0, 'X', 0},
        {"a later version", 4, 2, 0},
        {"a mask number past 255", kHead + 1, 1, 0},                         // 256
        {"a title longer than 512 bytes", kHead + kEntryHead - 1, 0x7F, 0},  // 0x7F.. bytes
        {"the second entry's mask number", kSecond + 1, 1, 1},               // 255 -> 511
    };
    for (const Case& c : cases) {
        std::string bytes = good;
        bytes[c.at] = c.byte;
        EXPECT_EQ(DecodeTitles(bytes).size(), c.entries) << c.what;
    }
    // Random bytes never crash and never give a number past 255.
    std::string noise = good;
    for (size_t i = kHead; i < noise.size(); ++i) noise[i] = static_cast<char>(i * 37);
    for (const PageTitle& entry : DecodeTitles(noise)) EXPECT_LE(entry.maskNumber, 255);
}

TEST(PageTitles, FilesReplaceKeepAndRemoveEntries) {
    TempDir folder;
    const std::string path = TitleFileOf(folder.path() + "/3_u0.ini");
    EXPECT_EQ(path, folder.path() + "/3_u0.titles");
    EXPECT_TRUE(ReadTitleFile(path).empty());  // missing: no titles

    auto keepAll = [](uint16_t, uint32_t) { return true; };
    ASSERT_TRUE(StoreTitle(path, Entry(1, 10, "one"), keepAll));
    ASSERT_TRUE(StoreTitle(path, Entry(2, 20, "two"), keepAll));
    ASSERT_TRUE(StoreTitle(path, Entry(1, 10, "one again"), keepAll));  // replaced, not added
    std::vector<PageTitle> read = ReadTitleFile(path);
    ASSERT_EQ(read.size(), 2u);
    EXPECT_EQ(read[0].title, "two");
    EXPECT_EQ(read[1].title, "one again");

    // Entries whose page has gone are dropped by the next write.
    ASSERT_TRUE(StoreTitle(path, Entry(3, 30, "three"),
                           [](uint16_t number, uint32_t) { return number != 2; }));
    read = ReadTitleFile(path);
    ASSERT_EQ(read.size(), 2u);
    EXPECT_EQ(read[0].title, "one again");

    EXPECT_TRUE(RemoveTitle(path, 1));
    EXPECT_TRUE(RemoveTitle(path, 9));  // none: nothing to do
    ASSERT_EQ(ReadTitleFile(path).size(), 1u);
    EXPECT_TRUE(RemoveTitle(path, 3));
    EXPECT_FALSE(std::filesystem::exists(path));  // no entries left: no file

    // Several entries in one write: each replaces the entry of its number,
    // the later of two with one number wins, and the keep rule drops only
    // entries that were in the file.
    ASSERT_TRUE(StoreTitle(path, Entry(4, 40, "four"), keepAll));
    ASSERT_TRUE(StoreTitle(path, Entry(5, 50, "five"), keepAll));
    const std::vector<PageTitle> batch{Entry(6, 60, "six"), Entry(4, 41, "four anew"),
                                       Entry(6, 61, "six again")};
    ASSERT_TRUE(StoreTitles(path, batch, [](uint16_t number, uint32_t key) {
        return number != 5 && key != 61;  // page 5 has gone; 61 is no old entry's key
    }));
    read = ReadTitleFile(path);
    std::vector<std::string> titles;
    for (const PageTitle& entry : read) titles.push_back(entry.title);
    EXPECT_EQ(titles, (std::vector<std::string>{"four anew", "six again"}));
    ASSERT_TRUE(WriteTitleFile(path, {}));

    // A file of another bucket stays when a bucket's title files go.
    ASSERT_TRUE(StoreTitle(path, Entry(1, 10, "one"), keepAll));
    const std::string other = TitleFileOf(folder.path() + "/13_u0.ini");
    ASSERT_TRUE(StoreTitle(other, Entry(1, 10, "one"), keepAll));
    EXPECT_TRUE(RemoveBucketTitleFiles(folder.path(), 3));
    EXPECT_FALSE(std::filesystem::exists(path));
    EXPECT_TRUE(std::filesystem::exists(other));
}

}  // namespace
