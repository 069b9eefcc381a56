// The test seam of StartIndexing: a process-wide handler that, when one is
// installed, receives each captured job instead of an indexing worker. Tests
// of page capture install a handler that keeps the jobs to inspect them; in
// the module it stays null and every job goes to a worker thread
// (browser/indexing_worker.h).
#pragma once

#include <atomic>

class CPageJob;

// Receives the job and its ownership.
using IndexingHandler = void (*)(CPageJob* job);

// Set it while no capture runs (in a test's set-up); read once per
// StartIndexing. Defined in indexing_worker.cpp.
extern std::atomic<IndexingHandler> g_indexingHandler;
