// The replaceable receiver of StartIndexing: a process-wide handler that takes
// each captured job. The indexing worker installs itself here; tests install
// a handler that keeps the jobs to inspect them. With no handler installed,
// StartIndexing deletes the job (the page is not indexed).
#pragma once

#include <atomic>

class CPageJob;

// Receives the job and its ownership.
using IndexingHandler = void (*)(CPageJob* job);

// Set it while no capture runs (at start-up, or in a test's set-up); read
// once per StartIndexing.
extern std::atomic<IndexingHandler> g_indexingHandler;
