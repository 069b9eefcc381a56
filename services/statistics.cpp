#include "services/statistics.h"

#include <chrono>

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

double MillisecondsNow() {
    using namespace std::chrono;
    return duration<double, std::milli>(steady_clock::now().time_since_epoch()).count();
}
