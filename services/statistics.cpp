// The statistics counters and the clock of the timing counters.
#include "services/statistics.h"

#include <atomic>
#include <chrono>

// Each counter is a separate relaxed atomic, so a reading taken while workers add to the counters
// is not a consistent snapshot across counters.
RelaxedAtomic<int32_t> g_captureCount;
RelaxedAtomic<double> g_captureTimeMs;
RelaxedAtomic<double> g_findTimeMs;
RelaxedAtomic<double> g_loadTimeMs;
RelaxedAtomic<double> g_saveTimeMs;
RelaxedAtomic<int32_t> g_searchCount;
RelaxedAtomic<double> g_searchTimeMs;
RelaxedAtomic<int32_t> g_pagesChecked;
RelaxedAtomic<int32_t> g_storageBytes;
RelaxedAtomic<int32_t> g_storedPages;

namespace {
// Null selects the steady clock; it is atomic so a test can swap the clock while timing threads
// read it.
std::atomic<MillisecondsClock> g_millisecondsClock{nullptr};
}  // namespace

void SetMillisecondsClock(MillisecondsClock clock) { g_millisecondsClock.store(clock); }

double MillisecondsNow() {
    // A relaxed load is enough because only the function pointer itself is read.
    if (MillisecondsClock clock = g_millisecondsClock.load(std::memory_order_relaxed))
        return clock();
    using namespace std::chrono;
    // The steady clock's epoch is unspecified, so only the difference between two readings is
    // meaningful.
    return duration<double, std::milli>(steady_clock::now().time_since_epoch()).count();
}
