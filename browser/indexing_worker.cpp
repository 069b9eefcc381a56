// The indexing worker: a bounded pool of worker threads over a bounded
// queue of pages, and the count of pages in work. See indexing_worker.h.
#include "browser/indexing_worker.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <ctime>
#include <deque>
#include <exception>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "browser/indexing_handoff.h"
#include "browser/page_job.h"
#include "browser/waiting_titles.h"
#include "dictionary/dictionary.h"
#include "platform/code_page.h"
#include "services/error_log.h"
#include "services/public_names.h"
#include "store/body_store.h"
#include "store/durable_batch.h"
#include "store/named_mutex.h"
#include "store/page_record.h"
#include "store/page_titles.h"
#include "store/process_stores.h"

std::atomic<IndexingHandler> g_indexingHandler{nullptr};

namespace {

std::atomic<int> g_pagesInWork{0};
// With g_idle: lets WaitForIndexWorkers sleep. Order (docs/locking.md): a
// leaf, taken with no other lock held. A thread that waits for the workers
// holds no store mutex either, as every worker needs it to finish.
std::mutex g_idleLock;
std::condition_variable g_idle;

// The queue and the pool's threads. Order (docs/locking.md): a leaf, never
// held while a page is indexed.
std::mutex g_queueLock;
std::condition_variable g_room;  // the queue has room for one more page
std::deque<CPageJob*> g_queue;   // guarded by g_queueLock
std::atomic<int> g_threads{0};   // changed under g_queueLock
// The pool's threads, joined once they have ended (a process that exits
// while a worker is still leaving its thread leaves that thread half gone,
// which sanitizers' exit checks trip over). Guarded by g_queueLock. Never
// destroyed: a thread not joined at exit must not end the process.
std::vector<std::thread>& g_workers = *new std::vector<std::thread>;
std::vector<std::thread::id> g_ended;  // workers past their last step
// Pages that wait before a worker starts a batch (GatherIndexing), and the
// callers of WaitForIndexWorkers waiting now, for whom every page goes at
// once. Guarded by g_queueLock.
size_t g_gatherPages = 1;
int g_drainers = 0;

// Whether the queue holds a batch a worker should start on. REQUIRES:
// g_queueLock is held.
bool BatchReady() {
    return !g_queue.empty() && (g_drainers > 0 || g_queue.size() >= g_gatherPages);
}

// The most pages the queue holds. REQUIRES: g_queueLock is held.
size_t QueueRoom() { return std::max(kQueuedPages, g_gatherPages); }

// The pages of the dictionary by number with their keys: which entries of
// the title file still belong to a page.
std::vector<uint32_t> KeysByNumber(const CDictionary& dictionary) {
    std::vector<uint32_t> keys(CDictionaryMaskTable::kCapacity, kNoPageKey);
    for (const auto& entry : dictionary.masks.entries)
        if (entry && entry->maskNumber < keys.size()) keys[entry->maskNumber] = entry->pageKey;
    return keys;
}

// IndexPage without the title's write: once the page is stored its title
// waits in titles, for the caller to store once the page is on disk.
bool IndexPageWords(const CPageJob* job, CWaitingTitles* titles) {
    if (!job || !g_pageStore) return false;
    const std::string address = Utf16ToAnsi(job->m_pageAddress);
    // A page-name file keeps no more of an address: a longer one would come
    // back cut, the same as another with its beginning, and could never be
    // forgotten. Such a page is refused, never stored cut.
    if (address.size() > kLongestPageAddress) {
        LogError(
            "Not stored: the page's address is %zu bytes long, more than the %zu kept (%.80s...)",
            address.size(), kLongestPageAddress, address.c_str());
        CountPageRecordNotSaved();
        return false;
    }
    CPageRecord record(*g_pageStore, address.c_str(), "w");
    CDictionary* dictionary = record.Dictionary();
    const PageMask mask = record.Mask();
    if (!dictionary || !mask.Any())  // no mask: the page has no place to take words
        return record.Save();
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
    std::vector<uint32_t> keys = KeysByNumber(*dictionary);
    // The title only once its page is stored: a page without its title shows
    // its address, a title without its page is never written.
    if (!record.Save()) return false;
    titles->Add(TitleFileOf(record.PageNameFile()), std::move(title), std::move(keys));
    return true;
}

// A page whose indexing failed outside the store (no memory) is counted as
// not saved, as the store counts its own failures. Deletes the job. True
// when the page was saved (and not counted).
bool IndexCounted(CPageJob* job, CWaitingTitles* titles) {
    bool saved = false;
    try {
        saved = IndexPageWords(job, titles);
    } catch (const std::exception& failure) {
        LogError("Not stored: indexing the page failed (%s)", failure.what());
        CountPageRecordNotSaved();
    }
    delete job;
    return saved;
}

// The count's last step for a page: after it, a thread that waits for the
// workers may go on (and the module may be unloaded).
void PagesFinished(int pages) {
    std::lock_guard<std::mutex> lock(g_idleLock);
    if (g_pagesInWork.fetch_sub(pages) == pages) g_idle.notify_all();
}

// The next queued page, or null when the queue is empty. When lastOne (the
// first page of a batch), a queue that holds no batch yet ends the calling
// worker: it is no longer counted, and the hand-off that completes a batch
// starts another.
CPageJob* NextJob(bool lastOne) {
    CPageJob* job = nullptr;
    {
        std::lock_guard<std::mutex> lock(g_queueLock);
        if (lastOne ? !BatchReady() : g_queue.empty()) {
            if (lastOne) {
                g_threads.fetch_sub(1);
                g_ended.push_back(std::this_thread::get_id());
            }
            return nullptr;
        }
        job = g_queue.front();
        g_queue.pop_front();
    }
    g_room.notify_one();
    return job;
}

// Indexes job and the pages queued meanwhile, up to kBatchPages, as one
// durable batch (store/durable_batch.h): their bucket headers reach the disk
// in one sync round after the last of them. A round that fails makes every
// page of the batch that was saved a page not saved. How many pages it took.
int IndexBatch(CPageJob* job) {
    int pages = 0;
    int saved = 0;
    std::optional<CDurableBatch> batch;
    if (g_pageStore) batch.emplace(*g_pageStore);
    CWaitingTitles titles;
    while (job) {
        saved += IndexCounted(job, &titles) ? 1 : 0;
        job = ++pages < kBatchPages ? NextJob(false) : nullptr;
    }
    if (batch && !batch->Commit()) {
        if (saved > 0) {
            LogError("Not stored: %d page%s could not be brought to the disk", saved,
                     saved == 1 ? "" : "s");
            for (int i = 0; i < saved; ++i) CountPageRecordNotSaved();
        }
        return pages;  // no title without its page
    }
    titles.Store();  // still under the batch's store mutex
    return pages;
}

// A worker thread: takes batches of pages until the queue is empty, then
// ends. A batch is counted finished only once the worker knows whether it
// goes on, so that after the last page nothing of the module's code is left
// to run but the return.
void RunWorker() {
    CPageJob* job = NextJob(true);
    while (job) {
        const int pages = IndexBatch(job);
        job = NextJob(true);
        PagesFinished(pages);
    }
}

// Joins the workers that have ended. A worker that has ended takes
// g_queueLock no more, so the caller may hold it.
void JoinEndedWorkers() {
    for (auto it = g_workers.begin(); it != g_workers.end();) {
        if (std::find(g_ended.begin(), g_ended.end(), it->get_id()) == g_ended.end()) {
            ++it;
            continue;
        }
        it->join();
        it = g_workers.erase(it);
    }
    // What is left names no thread of the pool (a worker joined by
    // WaitForIndexWorkers): cleared before a new thread can take its id.
    g_ended.clear();
}

// Starts a worker when the queue holds a batch and fewer than
// kIndexingThreads run. When no thread can be started and none runs, the
// calling thread indexes the queue's pages itself, outside the lock.
// REQUIRES: lock holds g_queueLock.
void StartWorkerIfNeeded(std::unique_lock<std::mutex>& lock) {
    if (g_threads.load() >= kIndexingThreads || !BatchReady()) return;
    try {
        JoinEndedWorkers();
        g_workers.emplace_back(RunWorker);
        g_threads.fetch_add(1);
        return;
    } catch (const std::exception&) {  // std::system_error: no thread now
    }
    if (g_threads.load() > 0) return;  // a running worker takes it
    // No worker at all: the calling thread indexes the batches itself.
    LogError("No indexing thread could be started; the page is indexed at once");
    while (g_threads.load() == 0 && BatchReady()) {
        CPageJob* first = g_queue.front();
        g_queue.pop_front();
        lock.unlock();
        g_room.notify_all();
        PagesFinished(IndexBatch(first));
        lock.lock();
    }
}

}  // namespace

void StartIndexing(CPageJob* job) {
    if (!job) return;
    if (IndexingHandler handler = g_indexingHandler.load()) {
        handler(job);
        return;
    }
    // Counted before it is queued, so that the module never looks idle
    // between the hand-off and the worker's first step.
    g_pagesInWork.fetch_add(1);
    std::unique_lock<std::mutex> lock(g_queueLock);
    g_room.wait(lock, [] { return g_queue.size() < QueueRoom(); });
    g_queue.push_back(job);
    StartWorkerIfNeeded(lock);
}

void GatherIndexing(int pages) {
    std::unique_lock<std::mutex> lock(g_queueLock);
    g_gatherPages = static_cast<size_t>(std::clamp(pages, 1, kBatchPages));
    StartWorkerIfNeeded(lock);  // fewer now make a batch
}

bool IndexPage(const CPageJob* job) {
    if (!g_pageStore) return false;
    // The title is written under the store mutex, as the page's records.
    CMclAutoLock lock(g_pageStore->Mutex());
    CWaitingTitles titles;
    if (!IndexPageWords(job, &titles)) return false;
    titles.Store();
    return true;
}

int RunningIndexWorkers() { return g_pagesInWork.load(); }

int IndexingThreads() { return g_threads.load(); }

void WaitForIndexWorkers() {
    // The pages gathered for a batch go now.
    {
        std::unique_lock<std::mutex> lock(g_queueLock);
        ++g_drainers;
        StartWorkerIfNeeded(lock);
    }
    {
        std::unique_lock<std::mutex> lock(g_idleLock);
        g_idle.wait(lock, [] { return g_pagesInWork.load() == 0; });
    }
    {
        std::lock_guard<std::mutex> lock(g_queueLock);
        --g_drainers;
    }
    // With no page in work, every worker is at or past its last step (one
    // just started may still have to find the queue empty): each is joined,
    // outside the lock it takes for that step, so its thread is gone once
    // this returns.
    std::vector<std::thread> workers;
    {
        std::lock_guard<std::mutex> lock(g_queueLock);
        workers.swap(g_workers);
        g_ended.clear();
    }
    for (std::thread& worker : workers) worker.join();
}
