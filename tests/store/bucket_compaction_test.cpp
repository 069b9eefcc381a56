// Compaction of a bucket file: every record keeps its bytes and every page
// is found as before, after an import, a forget and an expiry; the file
// holds no free byte afterwards; what was kept of the old file (a places
// file) is not trusted; a failure at any write, sync or rename leaves the
// old file whole; the rule compacts what it says and the count is kept.
#include "store/bucket_compaction.h"

#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "dictionary/words_index.h"
#include "platform/faulty_file_system.h"
#include "search/every_page_search.h"
#include "search/store_check.h"
#include "services/settings.h"
#include "store/compaction_count.h"
#include "store/process_stores.h"
#include "store/store_bucket.h"
#include "store/words_places_file.h"
#include "support/forget_kept_files.h"
#include "support/index_test_util.h"

namespace {

constexpr uint32_t kBucket = 5;
constexpr size_t kPages = 24;
constexpr size_t kWordsPerPage = 160;

// Every record of a bucket file with its bytes.
std::map<std::string, std::string> Records(uint32_t bucket) {
    CStoreBucket b(*g_pageStore, bucket);
    std::map<std::string, std::string> records;
    for (const StoreKeyRecord& record : b.Keys()) {
        std::string bytes;
        b.ReadKeyRecord(record, &bytes);
        records[record.key] = bytes;
    }
    return records;
}

std::string FileBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

std::set<std::string> PagesWith(const std::string& word) {
    std::set<std::string> found;
    FindEveryPage(word, [&](const std::string& address) { found.insert(address); });
    return found;
}

// Page n holds the word shared by all, its own words and a word of its
// half ("eveny" or "oddy").
std::vector<std::string> WordsOfPage(size_t n) {
    std::vector<std::string> words{"sharedword", n % 2 ? "oddy" : "eveny"};
    for (size_t w = 0; w < kWordsPerPage; ++w) words.push_back(LetterWord("own", n * 1000 + w));
    return words;
}

const std::vector<std::string>& Addresses() {
    static const std::vector<std::string> addresses =
        AddressesInBucket(kBucket, kPages, "https://compact.example/");
    return addresses;
}

// What a search finds for the words the pages hold.
std::map<std::string, std::set<std::string>> Findings() {
    std::map<std::string, std::set<std::string>> found;
    for (const char* word : {"sharedword", "eveny", "oddy"}) found[word] = PagesWith(word);
    for (size_t n = 0; n < kPages; n += 5) {
        const std::string own = LetterWord("own", n * 1000 + 7);
        found[own] = PagesWith(own);
    }
    return found;
}

class BucketCompactionTest : public testing::Test {
  public:
    void SetUp() override {
        ASSERT_TRUE(m_context.Built());
        ForgetKeptFiles();
    }
    void TearDown() override {
        g_settings.PageExpirySeconds = m_expiry;
        ForgetKeptFiles();
    }
    void IndexPages(size_t from, size_t to) {
        for (size_t n = from; n < to; ++n)
            ASSERT_TRUE(IndexWords(Addresses()[n], WordsOfPage(n)).saved) << n;
    }
    BucketUse UseOf(uint32_t bucket) {
        CStoreBucket b(*g_pageStore, bucket);
        return b.Use();
    }
    bool Compact(uint32_t bucket) {
        CStoreBucket b(*g_pageStore, bucket);
        return b.CompactIf(CompactionRule::kAnyFree);
    }

    IndexContext m_context;
    int32_t m_expiry = g_settings.PageExpirySeconds;
};

TEST_F(BucketCompactionTest, KeepsEveryRecordAndPageAfterImportForgetAndExpiry) {
    struct Case {
        const char* name;
        void (*change)(BucketCompactionTest&);
        size_t pagesLeft;
    } cases[] = {
        {"after an import", [](BucketCompactionTest&) {}, kPages},
        {"after a forget",
         [](BucketCompactionTest&) {
             for (size_t n = 0; n < kPages; n += 3) g_pageStore->ForgetPage(Addresses()[n].c_str());
         },
         kPages - (kPages + 2) / 3},
        {"after an expiry",
         [](BucketCompactionTest& test) {
             g_settings.PageExpirySeconds = 1;
             std::this_thread::sleep_for(std::chrono::milliseconds(2100));
             test.IndexPages(kPages - 1, kPages);  // the capture that expires the others
         },
         1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(g_pageStore->Clear(CBodyStore::ClearedFiles::kBucketsAndPageNames));
        g_settings.PageExpirySeconds = m_expiry;
        IndexPages(0, kPages);
        c.change(*this);
        ASSERT_EQ(PagesWith("sharedword").size(), c.pagesLeft);

        const auto records = Records(kBucket);
        const auto found = Findings();
        const std::string path = g_pageStore->BucketPath(kBucket);
        ASSERT_GT(UseOf(kBucket).FreeBytes(), 0) << "grown records leave free ranges";
        const int64_t countBefore = ReadCompactionCount(g_dataFolder);
        ASSERT_TRUE(Compact(kBucket));

        const BucketUse after = UseOf(kBucket);
        EXPECT_EQ(after.FreeBytes(), 0);
        EXPECT_EQ(static_cast<int64_t>(FileBytes(path).size()), after.fileBytes);
        EXPECT_EQ(Records(kBucket), records) << "every record byte for byte";
        EXPECT_EQ(Findings(), found);
        EXPECT_EQ(CheckStores(g_pageStore, g_termStore, nullptr, nullptr).problems, 0);
        EXPECT_EQ(ReadCompactionCount(g_dataFolder), countBefore + 1);
        EXPECT_FALSE(Compact(kBucket)) << "a tight file is left as it is";
        // The store goes on: a page stored after it is found beside the others.
        g_settings.PageExpirySeconds = m_expiry;
        ForgetKeptFiles();
        const std::string later =
            AddressesInBucket(kBucket, kPages + 1, "https://compact.example/").back();
        ASSERT_TRUE(IndexWords(later, {"sharedword", "laterword"}).saved);
        EXPECT_EQ(PagesWith("laterword"), std::set<std::string>{later});
        EXPECT_EQ(PagesWith("sharedword").size(), c.pagesLeft + 1);
    }
}

// A places file saved for the file before its compaction names a state the
// file no longer has: put back beside the compact file, it is refused.
TEST_F(BucketCompactionTest, APlacesFileFromBeforeIsNotTrusted) {
    IndexPages(0, kPages);
    const std::string wordsKey = "0";
    std::string placesPath, placesBytes;
    {
        CStoreBucket bucket(*g_pageStore, kBucket);
        StoreKeyRecord* record = bucket.FindKey(wordsKey.c_str());
        ASSERT_NE(record, nullptr);
        std::string bytes;
        ASSERT_TRUE(bucket.ReadKeyRecord(*record, &bytes));
        CWordsIndex index;
        ASSERT_TRUE(index.Build(bytes));
        ASSERT_TRUE(SaveWordsPlaces(bucket, *record, index.Places()));
        WordsPlaces places;
        ASSERT_TRUE(ReadWordsPlaces(bucket, *record, &places)) << "trusted for its own state";
        placesPath = WordsPlacesPath(bucket.Path(), wordsKey);
        placesBytes = FileBytes(placesPath);
    }
    const auto found = Findings();
    ASSERT_TRUE(Compact(kBucket));
    EXPECT_FALSE(std::ifstream(placesPath).good()) << "the compaction removes it";
    std::ofstream(placesPath, std::ios::binary) << placesBytes;
    ForgetKeptFiles();
    {
        CStoreBucket bucket(*g_pageStore, kBucket);
        StoreKeyRecord* record = bucket.FindKey(wordsKey.c_str());
        ASSERT_NE(record, nullptr);
        WordsPlaces places;
        EXPECT_FALSE(ReadWordsPlaces(bucket, *record, &places));
    }
    EXPECT_EQ(Findings(), found);
}

// Each write, sync and rename of a compaction failed in turn: the bucket
// file is then the old one byte for byte, no copy is left beside it, and
// the store checks sound; once no call fails, the file is compact.
TEST_F(BucketCompactionTest, AFailureAtAnyStepLeavesTheOldFileWhole) {
    IndexPages(0, kPages);
    const std::string path = g_pageStore->BucketPath(kBucket);
    const auto records = Records(kBucket);
    const auto found = Findings();
    for (const platform::FileCall call : {platform::FileCall::kWrite, platform::FileCall::kSync,
                                          platform::FileCall::kRename, platform::FileCall::kOpen}) {
        for (int number = 0;; ++number) {
            SCOPED_TRACE(std::string(platform::FileCallName(call)) + " " + std::to_string(number));
            ForgetKeptFiles();
            const std::string before = FileBytes(path);
            platform::CFaultyFileSystem faulty({call, number, platform::FaultKind::kError, EIO});
            bool compacted = false;
            {
                platform::FileSystemGuard guard(faulty);
                compacted = Compact(kBucket);
            }
            if (faulty.Faults() == 0) {
                // Nothing failed: the file is compact (by this call, or by
                // one whose failure came after its rename). Make it roomy
                // again for the next kind of call.
                EXPECT_EQ(UseOf(kBucket).FreeBytes(), 0);
                EXPECT_EQ(Records(kBucket), records);
                ForgetKeptFiles();
                const std::string spare = "spare";
                WriteStoredEntry(kBucket, spare, std::string(4000, 's'));
                {
                    CStoreBucket b(*g_pageStore, kBucket);
                    b.RemoveKey(spare.c_str());
                    ASSERT_TRUE(b.Save());
                }
                ASSERT_GT(UseOf(kBucket).FreeBytes(), 0);
                break;
            }
            // A failure after the rename (the folder's sync) leaves the
            // new file; any earlier one the old.
            const std::string now = FileBytes(path);
            if (compacted)
                EXPECT_EQ(UseOf(kBucket).FreeBytes(), 0);
            else
                EXPECT_EQ(now, before) << "the old file, byte for byte";
            EXPECT_FALSE(std::ifstream(CompactCopyPath(path)).good()) << "no copy left";
            EXPECT_EQ(Records(kBucket), records);
            ASSERT_LT(number, 1000);
        }
    }
    ForgetKeptFiles();
    EXPECT_EQ(Findings(), found);
    EXPECT_EQ(CheckStores(g_pageStore, g_termStore, nullptr, nullptr).problems, 0);
}

// A power loss is the file as its last sync left it: the copy is synced
// whole before the rename, so the name holds the old file or the whole new
// one. Here, a copy left by a process that died before its rename is
// ignored by readers and replaced by the next compaction.
TEST_F(BucketCompactionTest, ACopyLeftByADeadProcessIsNeitherReadNorKept) {
    IndexPages(0, kPages);
    const std::string path = g_pageStore->BucketPath(kBucket);
    const std::string copyPath = CompactCopyPath(path);
    std::ofstream(copyPath, std::ios::binary) << "half a copy";
    const auto records = Records(kBucket);
    EXPECT_EQ(PagesWith("sharedword").size(), kPages);
    ASSERT_TRUE(Compact(kBucket));
    EXPECT_FALSE(std::ifstream(copyPath).good());
    EXPECT_EQ(Records(kBucket), records);
}

TEST(CompactionRule, CompactsWhatEachRuleSays) {
    constexpr int64_t kFile = 1 << 20;
    struct Case {
        BucketUse use;
        CompactionRule rule;
        bool compacts;
    } cases[] = {
        // After a write: free beyond two copies of the largest record over
        // a quarter of the file.
        {{kFile, kFile / 2, kFile / 16}, CompactionRule::kAfterWrite, true},
        {{kFile, kFile / 2, kFile / 4}, CompactionRule::kAfterWrite, false},
        {{kFile, kFile * 3 / 4, 0}, CompactionRule::kAfterWrite, false},
        {{kFile, kFile * 3 / 4 - 1, 0}, CompactionRule::kAfterWrite, true},
        // At rest: free over an eighth of the file.
        {{kFile, kFile * 7 / 8, kFile / 2}, CompactionRule::kAtRest, false},
        {{kFile, kFile * 7 / 8 - 1, kFile / 2}, CompactionRule::kAtRest, true},
        // Short files are left to both; any free byte for kAnyFree.
        {{kMinCompactedFileBytes - 1, 32, 0}, CompactionRule::kAtRest, false},
        {{kMinCompactedFileBytes - 1, 32, 0}, CompactionRule::kAfterWrite, false},
        {{100, 99, 50}, CompactionRule::kAnyFree, true},
        {{100, 100, 50}, CompactionRule::kAnyFree, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(WorthCompacting(c.use, c.rule), c.compacts)
            << c.use.fileBytes << " " << c.use.usedBytes << " " << c.use.largestRecord << " "
            << static_cast<int>(c.rule);
}

// The store compacts at rest only the files that the rule picks, and counts
// each.
TEST_F(BucketCompactionTest, AtRestCompactsRoomyFilesOnly) {
    IndexPages(0, kPages);
    const BucketUse before = UseOf(kBucket);
    ASSERT_GE(before.fileBytes, kMinCompactedFileBytes) << "pages large enough for the rule";
    const bool roomy = WorthCompacting(before, CompactionRule::kAtRest);
    const int64_t countBefore = ReadCompactionCount(g_dataFolder);
    const int compacted = CompactStoreAtRest(*g_pageStore);
    EXPECT_EQ(compacted, roomy ? 1 : 0) << "only the bucket written to can be roomy";
    EXPECT_FALSE(WorthCompacting(UseOf(kBucket), CompactionRule::kAtRest));
    EXPECT_EQ(ReadCompactionCount(g_dataFolder), countBefore + compacted);
}

TEST(CompactionCount, CountsInTheDataFolderAndReadsDamageAsNone) {
    TempDir folder;
    EXPECT_EQ(ReadCompactionCount(folder.path()), 0) << "no file";
    EXPECT_TRUE(CountCompaction(folder.path()));
    EXPECT_TRUE(CountCompaction(folder.path()));
    EXPECT_EQ(ReadCompactionCount(folder.path()), 2);
    for (const char* damaged : {"", "x", "-4\n", "\xff\xfe"}) {
        std::ofstream(folder.path() + "/compactions.txt", std::ios::trunc) << damaged;
        EXPECT_EQ(ReadCompactionCount(folder.path()), 0) << damaged;
    }
    EXPECT_TRUE(CountCompaction(folder.path()));
    EXPECT_EQ(ReadCompactionCount(folder.path()), 1);
}

}  // namespace
