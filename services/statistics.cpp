#include "services/statistics.h"

#include <chrono>

int32_t g_captureCount = 0;
double g_captureTimeMs = 0;
double g_findTimeMs = 0;
double g_loadTimeMs = 0;
double g_saveTimeMs = 0;
int32_t g_searchCount = 0;
double g_searchTimeMs = 0;
int32_t g_pagesChecked = 0;
int32_t g_storageBytes = 0;
int32_t g_storedPages = 0;

double MillisecondsNow() {
    using namespace std::chrono;
    return duration<double, std::milli>(steady_clock::now().time_since_epoch()).count();
}
