// The indexing worker from capture to disk: a fake browser's page captured,
// indexed by its worker thread and found in the stored dictionary; workers
// waiting for the store mutex; many workers on one address; a missing page
// store; and two real processes indexing at the same time.
#include "browser/indexing_worker.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "browser/indexing_handoff.h"
#include "browser/page_capture.h"
#include "browser/page_job.h"
#include "platform/child_process.h"
#include "platform/code_page.h"
#include "store/named_mutex.h"
#include "store/page_name_file.h"
#include "store/page_record.h"
#include "support/colliding_addresses.h"
#include "support/fake_browser.h"
#include "support/index_test_util.h"

namespace {

class IndexingWorkerTest : public testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(m_context.Built());
        g_indexingHandler = nullptr;  // every job goes to a worker
    }
    void TearDown() override {
        GatherIndexing(1);
        WaitForIndexWorkers();
    }
    IndexContext m_context;
};

// A job as capture makes it: the address and a word set of all-ones words.
CPageJob* MakeJob(const std::string& address, const std::vector<std::string>& words) {
    auto* job = new CPageJob(AnsiToUtf16(address));
    for (const std::string& w : words)
        job->m_words.AddWord(PageMask::Full(), w.data(), static_cast<int>(w.size()));
    return job;
}

uint32_t BucketOf(const std::string& address) {
    return BucketHash(address.c_str()) % kPageStoreBuckets;
}

TEST_F(IndexingWorkerTest, CapturedPageIsFoundOnDisk) {
    CFakePage page;
    const std::string address = "http://harbour.example/lights.html";
    page.document.m_url = AnsiToUtf16(address);
    page.document.m_title = u"Harbour Lights";
    page.body.m_outerHtml =
        u"<body><p>The keeper's lamp guides ships.</p><script>var hidden;</script></body>";

    CPageCapture capture;
    capture.CapturePage(&page.browser);
    WaitForIndexWorkers();
    EXPECT_EQ(RunningIndexWorkers(), 0);

    const uint32_t bucket = BucketOf(address);
    auto stored = ReadStoredGroup(bucket, "u0");
    ASSERT_TRUE(stored);
    ASSERT_EQ(stored->masks.m_size, 1);
    for (const char* word : {"harbour", "lights", "light", "keeper's", "keeper", "lamp", "guides",
                             "ships", "ship", "http"})
        EXPECT_TRUE(Finds(*stored, word, 0)) << word;
    EXPECT_FALSE(stored->FindWord(PageMask::Full(), "hidden", 6).Any());
    EXPECT_EQ(stored->masks.PageName(0, CPageNameFile(m_context.PageNameFile(bucket, "u0"))),
              address);
}

// The same page captured twice in quick succession, many times over: the
// workers take turns and the page is stored once, under one number.
TEST_F(IndexingWorkerTest, WorkersOnOneAddressStoreThePageOnce) {
    const std::string address = "http://again.example/";
    for (int i = 0; i < 12; ++i) StartIndexing(MakeJob(address, {"repeat", "visit"}));
    WaitForIndexWorkers();

    auto stored = ReadStoredGroup(BucketOf(address), "u0");
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored->masks.m_size, 1);
    EXPECT_EQ(stored->FindWord(PageMask::Full(), "repeat", 6), PageMask::Single(0));
    EXPECT_FALSE(HasKey(BucketOf(address), "u1"));
}

// A page without words still takes a number and records its address.
TEST_F(IndexingWorkerTest, PageWithoutWordsIsStillRecorded) {
    const std::string address = "x:y";
    StartIndexing(MakeJob(address, {}));
    WaitForIndexWorkers();
    auto stored = ReadStoredGroup(BucketOf(address), "u0");
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored->masks.m_size, 1);
    EXPECT_EQ(PageNameOf(m_context.PageNameFile(BucketOf(address), "u0"), 0), address);
}

// The page-name file keeps 3999 bytes of an address: a page with a longer
// address is refused and counted as not saved, never stored cut (two such
// pages would come back as one address, and neither could be forgotten).
TEST_F(IndexingWorkerTest, AnAddressLongerThanTheNameFileKeepsIsRefused) {
    const std::string stem = "http://long.example/";
    const std::string longest = stem + std::string(kPageNameMaxLength - stem.size(), 'a');
    const int32_t notSaved = PageRecordsNotSaved();
    StartIndexing(MakeJob(longest + "b", {"lengthy"}));
    StartIndexing(MakeJob(longest + "c", {"lengthy"}));
    WaitForIndexWorkers();
    EXPECT_EQ(PageRecordsNotSaved(), notSaved + 2);
    EXPECT_FALSE(HasKey(BucketOf(longest + "b"), "u0"));
    EXPECT_FALSE(HasKey(BucketOf(longest + "c"), "u0"));

    StartIndexing(MakeJob(longest, {"lengthy"}));
    WaitForIndexWorkers();
    EXPECT_EQ(PageRecordsNotSaved(), notSaved + 2);
    EXPECT_EQ(PageNameOf(m_context.PageNameFile(BucketOf(longest), "u0"), 0), longest);
}

// A worker started while someone holds the store mutex (a search, another
// page) counts as running and touches nothing until the mutex is free.
TEST_F(IndexingWorkerTest, WorkerWaitsForTheStoreMutex) {
    const std::string address = "http://waiting.example/";
    const std::string bucketFile = m_context.BucketPath(BucketOf(address));
    {
        CMclAutoLock lock(g_storeMutex);
        ASSERT_TRUE(lock.Held());
        StartIndexing(MakeJob(address, {"patience"}));
        EXPECT_EQ(RunningIndexWorkers(), 1);
        EXPECT_FALSE(std::filesystem::exists(bucketFile));
    }
    WaitForIndexWorkers();
    EXPECT_EQ(RunningIndexWorkers(), 0);
    auto stored = ReadStoredGroup(BucketOf(address), "u0");
    ASSERT_TRUE(stored);
    EXPECT_TRUE(Finds(*stored, "patience", 0));
}

// The threads of this process now.
size_t ThreadsOfProcess() {
    size_t threads = 0;
    for ([[maybe_unused]] const auto& entry :
         std::filesystem::directory_iterator("/proc/self/task"))
        ++threads;
    return threads;
}

// The stored pages that hold word, over every bucket.
int StoredPagesWith(const std::string& word) {
    int pages = 0;
    for (uint32_t bucket = 0; bucket < kPageStoreBuckets; ++bucket) {
        for (const std::string& key : BucketKeys(bucket)) {
            if (key[0] != 'u') continue;
            auto dictionary = ReadStoredGroup(bucket, key);
            if (!dictionary) continue;
            for (const auto& entry : dictionary->masks.entries)
                pages += entry && Finds(*dictionary, word, entry->maskNumber);
        }
    }
    return pages;
}

// However many pages are handed over at once, the pool runs at most
// kIndexingThreads threads and every page reaches the store.
TEST_F(IndexingWorkerTest, ManyPagesRunOnABoundedNumberOfThreads) {
    constexpr int kPages = 300;
    WaitForIndexWorkers();
    // A sanitizer's runtime may start a thread of its own at the process's
    // first new thread: one started and ended first puts it in before.
    std::thread([] {}).join();
    const size_t before = ThreadsOfProcess();
    size_t most = before;
    for (int i = 0; i < kPages; ++i) {
        StartIndexing(MakeJob("http://crowd.example/" + std::to_string(i),
                              {"crowd", LetterWord("own", static_cast<uint64_t>(i))}));
        most = std::max(most, ThreadsOfProcess());
        // The queue, a batch in work on each worker and the page each has
        // taken next (a batch is counted off once the worker has its next).
        EXPECT_LE(RunningIndexWorkers(),
                  static_cast<int>(kQueuedPages) + kIndexingThreads * (kBatchPages + 1));
    }
    WaitForIndexWorkers();
    EXPECT_LE(most, before + kIndexingThreads);
    EXPECT_EQ(StoredPagesWith("crowd"), kPages);
}

// With pages gathered, no worker starts until a batch's worth waits; then
// the batch goes, and a wait sends the pages left over at once. Every page
// reaches the store.
TEST_F(IndexingWorkerTest, GatheredPagesWaitForABatchOrAWait) {
    constexpr int kGather = 5;
    WaitForIndexWorkers();
    GatherIndexing(kGather);
    auto handOver = [](int from, int to) {
        for (int i = from; i < to; ++i)
            StartIndexing(MakeJob("http://gathered.example/" + std::to_string(i),
                                  {"gathered", LetterWord("own", static_cast<uint64_t>(i))}));
    };
    handOver(0, kGather - 1);
    EXPECT_EQ(IndexingThreads(), 0);
    EXPECT_EQ(RunningIndexWorkers(), kGather - 1);
    EXPECT_EQ(StoredPagesWith("gathered"), 0);

    handOver(kGather - 1, 2 * kGather + 2);  // two batches and two pages over
    WaitForIndexWorkers();
    EXPECT_EQ(RunningIndexWorkers(), 0);
    EXPECT_EQ(StoredPagesWith("gathered"), 2 * kGather + 2);

    // Asking for fewer sends the pages that now make a batch, without a wait.
    handOver(100, 102);
    EXPECT_EQ(IndexingThreads(), 0);
    GatherIndexing(2);
    for (int tries = 0; tries < 1000 && RunningIndexWorkers() > 0; ++tries)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_EQ(RunningIndexWorkers(), 0);

    GatherIndexing(1);  // as a browser's pages: at once
    handOver(200, 201);
    WaitForIndexWorkers();
    EXPECT_EQ(StoredPagesWith("gathered"), 2 * kGather + 5);
}

// Without a page store the worker does nothing but delete its job.
TEST_F(IndexingWorkerTest, WithoutAPageStoreTheJobIsOnlyDeleted) {
    static int deleted = 0;
    class CountedJob : public CPageJob {
      public:
        CountedJob() : CPageJob(u"http://nowhere.example/") {
            m_words.AddWord(PageMask::Full(), "lost", 4);
        }
        ~CountedJob() override { ++deleted; }
    };
    const std::string dataFolder = g_dataFolder;
    ReleaseRuntimeContext();
    deleted = 0;
    StartIndexing(new CountedJob);
    WaitForIndexWorkers();
    EXPECT_EQ(deleted, 1);
    EXPECT_TRUE(std::filesystem::is_empty(dataFolder));
}

// Two real processes, each with its own runtime context on the same module
// folder, index 300 distinct pages each at the same time, handed over as
// fast as each process's pool takes them; four of the pages share one page key, two in each
// process. Every page is stored exactly once under a key of its own, every record reads whole, and
// every page is found by its own word.
TEST_F(IndexingWorkerTest, TwoProcessesIndexingAtOnceStoreEveryPageOnce) {
    constexpr int kPerProcess = 300;
    const std::vector<std::string> sharing = CollidingAddresses("http://both.example/", "", 4);
    ASSERT_EQ(sharing.size(), 4u);
    std::vector<std::string> addresses;
    for (const char* host : {"http://one.example/page", "http://two.example/page"}) {
        for (int n = 0; n < kPerProcess - 2; ++n) addresses.push_back(host + std::to_string(n));
        addresses.push_back(sharing[addresses.size() / kPerProcess * 2]);
        addresses.push_back(sharing[addresses.size() / kPerProcess * 2 + 1]);
    }
    auto wordOf = [](size_t i) { return LetterWord("own", i); };

    platform::CProcessPipe go;
    ASSERT_TRUE(go.IsOpen());
    const std::string module = m_context.ModuleFolder();
    std::vector<int> children;
    for (int p = 0; p < 2; ++p) {
        children.push_back(platform::StartChildProcess([&, p] {
            go.CloseWriteEnd();
            if (!BuildRuntimeContext(module)) return 3;
            uint8_t byte = 0;
            if (!go.Receive(&byte)) return 4;
            for (int i = 0; i < kPerProcess; ++i) {
                const size_t k = static_cast<size_t>(p * kPerProcess + i);
                StartIndexing(MakeJob(addresses[k], {"shared", wordOf(k)}));
            }
            WaitForIndexWorkers();
            return 0;
        }));
        ASSERT_GT(children.back(), 0);
    }
    go.CloseReadEnd();
    go.Send(1);
    go.Send(1);
    for (int pid : children) EXPECT_EQ(platform::WaitChildProcess(pid), 0);

    std::map<std::pair<uint32_t, uint32_t>, int> seen;  // bucket and page key -> times stored
    std::set<std::string> names;
    int stored = 0;
    for (uint32_t bucket = 0; bucket < kPageStoreBuckets; ++bucket) {
        for (const std::string& key : BucketKeys(bucket)) {
            if (key[0] != 'u') continue;
            auto dictionary = ReadStoredGroup(bucket, key);
            ASSERT_TRUE(dictionary) << bucket << " " << key;
            const std::string file = m_context.PageNameFile(bucket, key);
            for (const auto& entry : dictionary->masks.entries) {
                ++seen[{bucket, entry->pageKey}];
                ++stored;
                const std::string address =
                    dictionary->masks.PageName(entry->maskNumber, CPageNameFile(file));
                size_t k = 0;
                while (k < addresses.size() && addresses[k] != address) ++k;
                ASSERT_LT(k, addresses.size()) << address;
                EXPECT_TRUE(names.insert(address).second) << address << " stored twice";
                // The key is the address's hash or one of the next in its probe.
                EXPECT_LT(entry->pageKey - PageKeyHash(address.c_str()), 4u) << address;
                EXPECT_EQ(dictionary->FindWord(PageMask::Full(), wordOf(k).data(),
                                               static_cast<int>(wordOf(k).size())),
                          PageMask::Single(entry->maskNumber))
                    << address;
                EXPECT_TRUE(Finds(*dictionary, "shared", entry->maskNumber)) << address;
            }
        }
    }
    EXPECT_EQ(stored, 2 * kPerProcess);
    EXPECT_EQ(seen.size(), addresses.size());
    for (const auto& [key, times] : seen) EXPECT_EQ(times, 1) << key.first << " " << key.second;
}

}  // namespace
