// The data folder's bytes and capture span (see store_footprint.h).
#include "store/store_footprint.h"

#include <algorithm>
#include <filesystem>

#include "store/page_titles.h"

StoreFootprint MeasureStoreFootprint(const std::string& dataFolder) {
    StoreFootprint footprint;
    std::error_code error;
    for (const auto& item : std::filesystem::directory_iterator(dataFolder, error)) {
        std::error_code itemError;
        if (!item.is_regular_file(itemError)) continue;
        const uintmax_t size = item.file_size(itemError);
        if (!itemError) footprint.bytes += static_cast<int64_t>(size);
        if (item.path().extension() != ".titles") continue;
        for (const PageTitle& page : ReadTitleFile(item.path().string())) {
            if (page.captured <= 0) continue;
            footprint.oldestCapture = footprint.oldestCapture == 0
                                          ? page.captured
                                          : std::min(footprint.oldestCapture, page.captured);
            footprint.newestCapture = std::max(footprint.newestCapture, page.captured);
        }
    }
    return footprint;
}
