// Process-wide statistics counters: 0 at load, never persisted. Indexing
// workers, searches and the status report reach them from different threads,
// so each is a relaxed atomic (the figures are only reported). Milliseconds
// are elapsed wall-clock milliseconds (MillisecondsNow).
#pragma once

#include <cstdint>

#include "platform/relaxed_atomic.h"

extern RelaxedAtomic<int32_t> g_captureCount;
extern RelaxedAtomic<double> g_captureTimeMs;
extern RelaxedAtomic<double> g_findTimeMs;
extern RelaxedAtomic<double> g_loadTimeMs;
extern RelaxedAtomic<double> g_saveTimeMs;
extern RelaxedAtomic<int32_t> g_searchCount;
extern RelaxedAtomic<double> g_searchTimeMs;
extern RelaxedAtomic<int32_t> g_pagesChecked;
extern RelaxedAtomic<int32_t> g_storageBytes;
extern RelaxedAtomic<int32_t> g_storedPages;

// A monotonic clock in milliseconds, for the timing counters.
double MillisecondsNow();

// The clock MillisecondsNow reads: the steady clock, or a function given
// here (tests, to know what the timing counters must add up to). Null gives
// the steady clock back.
using MillisecondsClock = double (*)();
void SetMillisecondsClock(MillisecondsClock clock);
