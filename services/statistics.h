// Process-wide statistics counters: plain numbers, 0 at load, never persisted.
// Milliseconds are elapsed wall-clock milliseconds (MillisecondsNow).
#pragma once

#include <cstdint>

extern int32_t g_captureCount;
extern double g_captureTimeMs;
extern double g_findTimeMs;
extern double g_loadTimeMs;
extern double g_saveTimeMs;
extern int32_t g_searchCount;
extern double g_searchTimeMs;
extern int32_t g_pagesChecked;
extern int32_t g_storageBytes;
extern int32_t g_storedPages;

// A monotonic clock in milliseconds, for the timing counters.
double MillisecondsNow();
