// The indexing worker: the hand-off of a captured page to a thread of its
// own, which writes the page's words to the page store (g_pageStore) and then
// deletes the job. One detached thread per page; threads are never joined or
// cancelled. A process-wide count of running workers lets the module stay
// loaded while any runs (the unload test adds it to its own count) and lets
// programs and tests wait until all have finished.
#pragma once

class CPageJob;

// Takes ownership of job (a null job is ignored) and returns at once; the
// caller must not touch the job afterwards. Called by page capture on the
// browser's user-interface thread. Whatever happens, the job is deleted
// exactly once: by the worker when its run ends, or at once when no worker
// can take it.
void StartIndexing(CPageJob* job);

// One worker's run, on the calling thread: the job's words become the page's
// entry in g_pageStore (nothing when there is no page store), and once they
// are saved, its title, capture time and word count its entry in the group's
// title file (store/page_titles.h). Waits for the store mutex and holds it
// until both are written. Does not
// delete the job. A failure is logged by the store, never reported here.
void IndexPage(const CPageJob* job);

// The number of worker threads started and not yet finished. Safe from any
// thread; the answer may be stale as soon as it is read.
int RunningIndexWorkers();

// Blocks the calling thread until no worker runs. For programs and tests
// that must see every started page on disk; never call it from a worker.
void WaitForIndexWorkers();
