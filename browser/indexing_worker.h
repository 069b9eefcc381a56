// The indexing worker: the hand-off of a captured page to a small pool of
// worker threads, which write each page's words to the page store
// (g_pageStore) and then delete its job. A worker takes the pages queued
// while it works into the same durable batch, so that a batch reaches the
// disk in one round of syncs; a page is finished once its batch is on disk. At most
// kIndexingThreads threads run at once whatever the number of pages, and at most kQueuedPages pages
// wait for one: a hand-off that finds the queue full waits for room (so a program that reads pages
// faster than they are written is slowed, not swollen). A worker thread ends when the queue is
// empty; threads are never joined or cancelled. A process-wide count of pages handed over and not
// yet finished lets the module stay loaded while any is in work (the unload test adds it to its own
// count) and lets programs and tests wait until all are finished.
#pragma once

#include <cstddef>

class CPageJob;

// Worker threads of the pool at most, and pages waiting for one at most.
constexpr int kIndexingThreads = 2;
constexpr size_t kQueuedPages = 4;
// Pages a worker indexes as one durable batch at most (their bucket headers
// reach the disk in one sync round, store/durable_batch.h): the store mutex
// is held for the whole batch.
constexpr int kBatchPages = 16;

// How many pages wait in the queue before a worker starts a batch on them
// (1 to kBatchPages; 1, at once, unless a program asks otherwise). A program
// that hands over pages faster than it waits for them (an import) gathers
// kBatchPages, so that each durable batch holds that many pages and reaches
// the disk in one round of syncs; WaitForIndexWorkers sends what waits at
// once, and such a program calls it before it ends (fewer pages wait for
// it). The queue then holds up to that many pages. Any thread.
void GatherIndexing(int pages);

// Takes ownership of job (a null job is ignored) and queues it, waiting while
// the queue is full; the caller must not touch the job afterwards. Called by
// page capture on the browser's user-interface thread, never with the store
// mutex held (the workers need it to make room). When no worker thread runs
// and none can be started (a process or thread limit), the page is indexed
// on the calling thread before the call returns: a page is never dropped for
// want of a thread. Whatever happens, the job is deleted exactly once.
void StartIndexing(CPageJob* job);

// One worker's run, on the calling thread: the job's words become the page's
// entry in g_pageStore (nothing when there is no page store), and once they
// are saved, its title, capture time and word count its entry in the group's
// title file (store/page_titles.h). Waits for the store mutex and holds it
// until both are written. Does not
// delete the job. A failure is logged and counted by the store
// (PageRecordsNotSaved). True when the page was saved; inside a durable batch
// (store/durable_batch.h) it is on disk once the batch has committed.
bool IndexPage(const CPageJob* job);

// The number of pages handed over and not yet finished (queued or in work).
// Safe from any thread; the answer may be stale as soon as it is read.
int RunningIndexWorkers();

// The number of worker threads of the pool running now.
int IndexingThreads();

// Blocks the calling thread until no page is queued or in work (pages
// gathered for a batch go at once). For programs and tests
// that must see every started page on disk; never call it from a worker.
void WaitForIndexWorkers();
