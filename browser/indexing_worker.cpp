// The indexing worker: one detached thread per captured page, and the count
// of running workers. See indexing_worker.h.
#include "browser/indexing_worker.h"

#include <atomic>
#include <condition_variable>
#include <ctime>
#include <exception>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "browser/indexing_handoff.h"
#include "browser/page_job.h"
#include "dictionary/dictionary.h"
#include "platform/code_page.h"
#include "services/error_log.h"
#include "services/public_names.h"
#include "store/page_record.h"
#include "store/page_titles.h"
#include "store/process_stores.h"

std::atomic<IndexingHandler> g_indexingHandler{nullptr};

namespace {

std::atomic<int> g_runningWorkers{0};
// With g_idle: lets WaitForIndexWorkers sleep. Order (docs/locking.md): a
// leaf, taken with no other lock held. A thread that waits for the workers
// holds no store mutex either, as every worker needs it to finish.
std::mutex g_idleLock;
std::condition_variable g_idle;

void WorkerStarting() { g_runningWorkers.fetch_add(1); }

// The worker's last action: after it the thread only returns.
void WorkerFinished() {
    std::lock_guard<std::mutex> lock(g_idleLock);
    if (g_runningWorkers.fetch_sub(1) == 1) g_idle.notify_all();
}

void RunWorker(CPageJob* job) {
    IndexPage(job);
    delete job;
    WorkerFinished();
}

}  // namespace

void StartIndexing(CPageJob* job) {
    if (!job) return;
    if (IndexingHandler handler = g_indexingHandler.load()) {
        handler(job);
        return;
    }
    // Counted before the thread exists, so that the module never looks idle
    // between the hand-off and the worker's first step.
    WorkerStarting();
    try {
        std::thread(RunWorker, job).detach();
    } catch (const std::exception&) {  // std::system_error, or no memory for the thread
        delete job;                    // no thread: the page is not indexed
        WorkerFinished();
    }
}

namespace {

// The pages of the dictionary by number with their keys: which entries of
// the title file still belong to a page.
std::vector<uint32_t> KeysByNumber(const CDictionary& dictionary) {
    std::vector<uint32_t> keys(CDictionaryMaskTable::kCapacity, kNoPageKey);
    for (const auto& entry : dictionary.masks.entries)
        if (entry && entry->maskNumber < keys.size()) keys[entry->maskNumber] = entry->pageKey;
    return keys;
}

}  // namespace

void IndexPage(const CPageJob* job) {
    if (!job || !g_pageStore) return;
    const std::string address = Utf16ToAnsi(job->m_pageAddress);
    // A page-name file keeps no more of an address: a longer one would come
    // back cut, the same as another with its beginning, and could never be
    // forgotten. Such a page is refused, never stored cut.
    if (address.size() > kLongestPageAddress) {
        LogError(
            "Not stored: the page's address is %zu bytes long, more than the %zu kept (%.80s...)",
            address.size(), kLongestPageAddress, address.c_str());
        CountPageRecordNotSaved();
        return;
    }
    CPageRecord record(*g_pageStore, address.c_str(), "w");
    CDictionary* dictionary = record.Dictionary();
    const PageMask mask = record.Mask();
    if (!dictionary || !mask.Any()) {  // no mask: the page has no place to take words
        record.Save();
        return;
    }
    PageTitle title;
    title.maskNumber = static_cast<uint16_t>(mask.Lowest());
    title.pageKey = record.PageKey();
    title.captured = std::time(nullptr);
    title.title = CutTitle(job->m_title);
    CDictionaryWordIterator words;
    std::string word;
    for (PageMask found = words.Start(job->m_words, PageMask::Full(), word); found.Any();
         found = words.Next(word)) {
        dictionary->AddWord(mask, word.data(),
                            static_cast<int>(word.size()));  // a refused word is skipped
        ++title.wordCount;
    }
    const std::vector<uint32_t> keys = KeysByNumber(*dictionary);
    // The title only once its page is stored: a page without its title shows
    // its address, a title without its page is never written.
    if (record.Save())
        StoreTitle(TitleFileOf(record.PageNameFile()), title,
                   [&](uint16_t number, uint32_t key) { return keys[number] == key; });
}

int RunningIndexWorkers() { return g_runningWorkers.load(); }

void WaitForIndexWorkers() {
    std::unique_lock<std::mutex> lock(g_idleLock);
    g_idle.wait(lock, [] { return g_runningWorkers.load() == 0; });
}
