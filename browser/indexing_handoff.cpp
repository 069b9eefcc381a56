// StartIndexing through the replaceable handler (see indexing_handoff.h).
#include "browser/indexing_handoff.h"

#include "browser/indexing_worker.h"
#include "browser/page_job.h"

std::atomic<IndexingHandler> g_indexingHandler{nullptr};

void StartIndexing(CPageJob* job) {
    if (!job) return;
    // The handler is read once; an installed one takes the job and its ownership, otherwise the
    // job is deleted unindexed.
    if (IndexingHandler handler = g_indexingHandler.load()) {
        handler(job);
        return;
    }
    delete job;
}
