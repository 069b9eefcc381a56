// The indexing worker's batches and the disk: a page is finished only once
// its batch is synced, so a sync of a bucket file that fails counts the
// batch's pages as not saved, and every page not so counted is found. (A
// title file that cannot be synced is logged; its page is stored.)
#include <gtest/gtest.h>

#include <cerrno>
#include <set>
#include <string>
#include <vector>

#include "browser/indexing_handoff.h"
#include "browser/indexing_worker.h"
#include "browser/page_job.h"
#include "platform/code_page.h"
#include "platform/faulty_file_system.h"
#include "search/every_page_search.h"
#include "services/context_paths.h"
#include "services/error_log.h"
#include "store/body_store.h"
#include "store/named_mutex.h"
#include "store/page_record.h"
#include "store/page_titles.h"
#include "support/forget_kept_files.h"
#include "support/index_test_util.h"

namespace {

std::string AddressOf(const std::string& name) { return "https://worker.example/" + name; }

// Hands count pages "<prefix><n>", each holding word, to the workers and
// waits for them.
void IndexPages(const std::string& prefix, int count, const std::string& word) {
    for (int n = 0; n < count; ++n) {
        auto* job = new CPageJob(AnsiToUtf16(AddressOf(prefix + std::to_string(n))));
        job->m_words.AddWord(PageMask::Full(), word.data(), static_cast<int>(word.size()));
        StartIndexing(job);
    }
    WaitForIndexWorkers();
}

std::set<std::string> PagesWith(const std::string& word) {
    std::set<std::string> found;
    FindEveryPage(word, [&](const std::string& address) { found.insert(address); });
    return found;
}

TEST(DurableIndexing, AFailedSyncCountsItsPagesNotSaved) {
    IndexContext context;
    ASSERT_TRUE(context.Built());
    g_indexingHandler = nullptr;
    constexpr int kPages = 6;
    // The same pages each time, with a word of their own each run, so that
    // each run makes the same calls on files that all exist.
    IndexPages("page", kPages, "first");
    platform::CFaultyFileSystem counting{platform::FaultPlan()};
    {
        ForgetKeptFiles();
        platform::FileSystemGuard guard(counting);
        IndexPages("page", kPages, "counted");
    }
    ASSERT_EQ(PagesWith("counted").size(), static_cast<size_t>(kPages));
    int failed = 0;
    for (int at = 0; at < counting.Calls(platform::FileCall::kSync); ++at) {
        SCOPED_TRACE("sync #" + std::to_string(at) + " failed");
        const std::string word = std::string("round") + static_cast<char>('a' + at % 26) +
                                 static_cast<char>('a' + at / 26 % 26);
        platform::CFaultyFileSystem faulty{
            platform::FaultPlan{platform::FileCall::kSync, at, platform::FaultKind::kError, EIO}};
        const int32_t before = PageRecordsNotSaved();
        const size_t logged = g_errorLog.Text().size();
        {
            ForgetKeptFiles();
            platform::FileSystemGuard guard(faulty);
            IndexPages("page", kPages, word);
        }
        ForgetKeptFiles();
        if (faulty.Faults() == 0) continue;  // the pages took fewer syncs this time
        const int32_t notSaved = PageRecordsNotSaved() - before;
        EXPECT_GT(g_errorLog.Text().size(), logged);
        EXPECT_LE(notSaved, kPages);
        if (notSaved > 0) ++failed;
        // A page not counted is on disk and found by its new word.
        EXPECT_GE(static_cast<int32_t>(PagesWith(word).size()), kPages - notSaved);
    }
    EXPECT_GT(failed, 0);  // the syncs of the batch's round
}

TEST(DurableIndexing, ABatchWritesItsTitleFileOnceAfterItsPages) {
    IndexContext context;
    ASSERT_TRUE(context.Built());
    g_indexingHandler = nullptr;
    // One page taken by the worker and a full queue behind it: one batch,
    // all in one bucket and so in one group and title file.
    const int pages = static_cast<int>(kQueuedPages) + 1;
    const std::vector<std::string> addresses =
        AddressesInBucket(3, static_cast<size_t>(pages), "https://batch.example/");
    platform::CFaultyFileSystem counting{platform::FaultPlan()};
    {
        platform::FileSystemGuard guard(counting);
        {
            // The worker waits for the store mutex while the queue fills.
            CMclAutoLock held(g_pageStore->Mutex());
            for (const std::string& address : addresses) {
                auto* job = new CPageJob(AnsiToUtf16(address));
                job->m_title = "title of " + address;
                job->m_words.AddWord(PageMask::Full(), "batched", 7);
                StartIndexing(job);
            }
        }
        WaitForIndexWorkers();
    }
    ASSERT_EQ(PagesWith("batched").size(), addresses.size());
    std::set<std::string> titles;
    for (const PageTitle& entry : ReadTitleFile(TitleFileOf(context.PageNameFile(3, "u0"))))
        titles.insert(entry.title);
    for (const std::string& address : addresses) EXPECT_TRUE(titles.count("title of " + address));
    // A replacement of the page-name file and of its sums file for each
    // page, and of the title file once for the batch: a title file replaced
    // for each page would make three renames a page.
    EXPECT_LT(counting.Calls(platform::FileCall::kRename), 3 * pages);
}

}  // namespace
