// What reaches the disk, and in which order: a bucket header is written only
// once the bytes it names are synced, and is synced itself; a batch of pages
// costs one round of syncs per file, not one per page; a power loss in the
// middle of a batch leaves every page of the batches before it; a sync that
// fails is a write that failed.
#include "store/durable_batch.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "platform/faulty_file_system.h"
#include "search/every_page_search.h"
#include "search/store_check.h"
#include "store/page_name_file.h"
#include "store/page_record.h"
#include "store/process_stores.h"
#include "support/address_words.h"
#include "support/forget_kept_files.h"
#include "support/index_test_util.h"
#include "support/sync_recording_file_system.h"

namespace {

std::string AddressOf(const std::string& name) { return "https://disk.example/" + name; }

// Stores a page as the indexing worker does; Save()'s answer.
bool StorePage(const std::string& address, const std::string& word) {
    CPageRecord record(*g_pageStore, address.c_str(), "w");
    CDictionary* dictionary = record.Dictionary();
    if (!dictionary || !record.Mask().Any()) return record.Save();
    AddAddressWords(*dictionary, record.Mask(), address);
    dictionary->AddWord(record.Mask(), word.data(), static_cast<int>(word.size()));
    return record.Save();
}

// Stores count pages "<prefix><n>" with word in one batch; false when a
// page or the batch's sync round failed.
bool StoreBatch(const std::string& prefix, int count, const std::string& word) {
    CDurableBatch batch(*g_pageStore);
    bool saved = true;
    for (int n = 0; n < count; ++n)
        saved = StorePage(AddressOf(prefix + std::to_string(n)), word) && saved;
    return batch.Commit() && saved;
}

std::set<std::string> PagesWith(const std::string& word) {
    std::set<std::string> found;
    FindEveryPage(word, [&](const std::string& address) { found.insert(address); });
    return found;
}

int Problems() { return CheckStores(g_pageStore, g_termStore, nullptr, nullptr).problems; }

std::vector<std::string> BucketPaths() {
    std::vector<std::string> paths;
    for (uint32_t n = 0; n < g_pageStore->BucketCount(); ++n)
        paths.push_back(g_pageStore->BucketPath(n));
    return paths;
}

class DurableBatchTest : public testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(m_context.Built());
        ForgetKeptFiles();
    }
    void TearDown() override { ForgetKeptFiles(); }
    IndexContext m_context;
};

// Per file: no header while bytes written since the last sync are unsynced,
// and a sync right after every header. Returns the syncs and headers per file.
struct FileRounds {
    int syncs = 0;
    int headers = 0;
};
std::map<std::string, FileRounds> ExpectSyncedAroundHeaders(
    const std::vector<CSyncRecordingFileSystem::Event>& events) {
    std::map<std::string, FileRounds> rounds;
    std::map<std::string, bool> unsynced, headerUnsynced;
    for (const auto& event : events) {
        FileRounds& file = rounds[event.file];
        if (event.sync) {
            ++file.syncs;
            unsynced[event.file] = headerUnsynced[event.file] = false;
        } else if (event.IsHeader()) {
            ++file.headers;
            EXPECT_FALSE(unsynced[event.file])
                << "a header before the bytes it names: " << event.file;
            headerUnsynced[event.file] = true;
        } else {
            EXPECT_FALSE(headerUnsynced[event.file]) << "a write after an unsynced header";
            unsynced[event.file] = true;
        }
    }
    for (const auto& [file, waiting] : headerUnsynced)
        EXPECT_FALSE(waiting) << "a header never synced: " << file;
    return rounds;
}

// A file the batch makes gets its first header at once, then one round.
TEST_F(DurableBatchTest, ABatchSyncsEachFileOnceAroundOneHeader) {
    ASSERT_TRUE(StoreBatch("before", 8, "before"));
    std::set<std::string> existing;
    for (const std::string& path : BucketPaths())
        if (std::ifstream(path).good()) existing.insert(path);
    ForgetKeptFiles();
    CSyncRecordingFileSystem recorder(BucketPaths());
    {
        platform::FileSystemGuard guard(recorder);
        ASSERT_TRUE(StoreBatch("page", 40, "batched"));
    }
    const auto rounds = ExpectSyncedAroundHeaders(recorder.Events());
    ASSERT_FALSE(rounds.empty());
    for (const auto& [file, round] : rounds) {
        SCOPED_TRACE(file);
        const int made = existing.count(file) ? 0 : 1;
        EXPECT_EQ(round.headers, 1 + made);
        EXPECT_EQ(round.syncs, 2 * (1 + made));  // the bytes before a header, the header after it
    }
    EXPECT_EQ(PagesWith("batched").size(), 40u);
    EXPECT_EQ(Problems(), 0);
}

// Outside a batch each header still waits for its bytes and is synced.
// Inside a batch a page's name waits in the batch and is read back from it
// on the batch's thread; Commit writes the page-name file once, with every
// name of the batch, before the header that names the pages.
TEST_F(DurableBatchTest, ABatchWritesEachPageNameFileOnce) {
    std::vector<std::string> addresses;  // three pages of one bucket
    const uint32_t bucket = g_pageStore->BucketOf(AddressOf("same0").c_str());
    for (int n = 0; addresses.size() < 3; ++n) {
        const std::string address = AddressOf("same" + std::to_string(n));
        if (g_pageStore->BucketOf(address.c_str()) == bucket) addresses.push_back(address);
    }
    const std::string path = m_context.PageNameFile(bucket, "u0");
    const std::set<std::string> all(addresses.begin(), addresses.end());
    {
        CDurableBatch batch(*g_pageStore);
        for (const std::string& address : addresses) ASSERT_TRUE(StorePage(address, "together"));
        EXPECT_FALSE(std::filesystem::exists(path));
        std::set<std::string> waiting;
        for (int number = 0; number < 3; ++number)
            waiting.insert(CPageNameFile(path).ReadName(number));
        EXPECT_EQ(waiting, all);
        ASSERT_TRUE(batch.Commit());
    }
    ForgetKeptFiles();
    std::set<std::string> written;
    for (int number = 0; number < 3; ++number) written.insert(CPageNameFile(path).ReadName(number));
    EXPECT_EQ(written, all);
    EXPECT_EQ(PagesWith("together"), all);
    EXPECT_EQ(Problems(), 0);
}

TEST_F(DurableBatchTest, AWriteOutsideABatchSyncsAroundItsHeader) {
    CSyncRecordingFileSystem recorder(BucketPaths());
    {
        platform::FileSystemGuard guard(recorder);
        ASSERT_TRUE(StorePage(AddressOf("alone"), "alone"));
        g_pageStore->ForgetPage(AddressOf("alone").c_str());
    }
    const auto rounds = ExpectSyncedAroundHeaders(recorder.Events());
    int headers = 0;
    for (const auto& [file, round] : rounds) headers += round.headers;
    EXPECT_GE(headers, 2);
}

// A power loss at any point of a batch: each bucket file as its last sync
// left it, with any header written since. Every page of the batch before is
// found afterwards, and the store is sound.
TEST_F(DurableBatchTest, APowerLossInABatchKeepsTheBatchesBefore) {
    ASSERT_TRUE(StoreBatch("kept", 30, "kept"));
    ForgetKeptFiles();
    std::vector<CSyncRecordingFileSystem::Images> cuts;
    {
        CSyncRecordingFileSystem recorder(BucketPaths());
        platform::FileSystemGuard guard(recorder);
        CDurableBatch batch(*g_pageStore);
        for (int n = 0; n < 30; ++n) {
            ASSERT_TRUE(StorePage(AddressOf("later" + std::to_string(n)), "kept"));
            if (n % 10 == 9) cuts.push_back(recorder.AfterPowerLoss());
        }
        ASSERT_TRUE(batch.Commit());
        cuts.push_back(recorder.AfterPowerLoss());
    }
    for (size_t cut = 0; cut < cuts.size(); ++cut) {
        SCOPED_TRACE("power lost at cut " + std::to_string(cut));
        CSyncRecordingFileSystem::Restore(cuts[cut]);
        ForgetKeptFiles();
        const std::set<std::string> found = PagesWith("kept");
        for (int n = 0; n < 30; ++n)
            EXPECT_TRUE(found.count(AddressOf("kept" + std::to_string(n)))) << n;
        EXPECT_EQ(found.size(), cut + 1 == cuts.size() ? 60u : 30u);
        EXPECT_EQ(Problems(), 0);
    }
}

// A sync that fails is a write that failed: the batch says so, and the
// store keeps what it held before, sound.
TEST_F(DurableBatchTest, AFailedSyncFailsTheBatch) {
    ASSERT_TRUE(StoreBatch("before", 8, "before"));
    // The same pages stored again each time, so that each run makes the
    // same calls on files that all exist.
    ASSERT_TRUE(StoreBatch("again", 4, "again"));
    platform::CFaultyFileSystem counting{platform::FaultPlan()};
    {
        ForgetKeptFiles();
        platform::FileSystemGuard guard(counting);
        ASSERT_TRUE(StoreBatch("again", 4, "again"));
    }
    const int syncs = counting.Calls(platform::FileCall::kSync);
    ASSERT_GT(syncs, 0);
    for (int at = 0; at < syncs; ++at) {
        SCOPED_TRACE("sync #" + std::to_string(at) + " failed");
        platform::CFaultyFileSystem faulty{
            platform::FaultPlan{platform::FileCall::kSync, at, platform::FaultKind::kError, EIO}};
        bool saved;
        {
            ForgetKeptFiles();
            platform::FileSystemGuard guard(faulty);
            saved = StoreBatch("again", 4, "again");
        }
        ForgetKeptFiles();
        EXPECT_EQ(faulty.Faults(), 1);
        EXPECT_FALSE(saved);
        EXPECT_EQ(PagesWith("before").size(), 8u);
        EXPECT_EQ(Problems(), 0);
    }
}

}  // namespace
