// What the data folder holds, as the status page shows it to a user: the
// bytes its files take and when the oldest and the newest page that the
// page-title files record were captured. Reads the folder only; a title
// file that cannot be read counts as holding no pages.
#pragma once

#include <cstdint>
#include <string>

struct StoreFootprint {
    int64_t bytes = 0;          // of every regular file in the folder
    int64_t oldestCapture = 0;  // seconds since 1970 UTC; 0 when no page has a time
    int64_t newestCapture = 0;
};

StoreFootprint MeasureStoreFootprint(const std::string& dataFolder);
