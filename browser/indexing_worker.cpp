// The indexing worker: one detached thread per captured page, and the count
// of running workers. See indexing_worker.h.
#include "browser/indexing_worker.h"

#include <atomic>
#include <condition_variable>
#include <exception>
#include <mutex>
#include <string>
#include <thread>

#include "browser/indexing_handoff.h"
#include "browser/page_job.h"
#include "dictionary/dictionary.h"
#include "platform/code_page.h"
#include "store/page_record.h"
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

void IndexPage(const CPageJob* job) {
    if (!job || !g_pageStore) return;
    const std::string address = Utf16ToAnsi(job->m_pageAddress);
    CPageRecord record(*g_pageStore, address.c_str(), "w");
    CDictionary* dictionary = record.Dictionary();
    const PageMask mask = record.Mask();
    if (dictionary && mask.Any()) {  // no mask: the page has no place to take words
        CDictionaryWordIterator words;
        std::string word;
        for (PageMask found = words.Start(job->m_words, PageMask::Full(), word); found.Any();
             found = words.Next(word))
            dictionary->AddWord(mask, word.data(),
                                static_cast<int>(word.size()));  // a refused word is skipped
    }
    record.Save();
}

int RunningIndexWorkers() { return g_runningWorkers.load(); }

void WaitForIndexWorkers() {
    std::unique_lock<std::mutex> lock(g_idleLock);
    g_idle.wait(lock, [] { return g_runningWorkers.load() == 0; });
}
