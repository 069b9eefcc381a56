// The data folder's bytes and capture span (see store_footprint.h), read
// through the file seam like the rest of the store.
#include "store/store_footprint.h"

#include <algorithm>
#include <vector>

#include "platform/file_seam.h"
#include "store/page_titles.h"

// Adds up the sizes of the regular files directly inside the folder. A folder that cannot be
// listed gives all zeros, and entries that cannot be described or are not regular files are
// skipped. A negative size counts as 0.
StoreFootprint MeasureStoreFootprint(const std::string& dataFolder) {
    StoreFootprint footprint;
    platform::IFileSystem& files = platform::FileSystem();
    std::vector<std::string> names;
    if (files.List(dataFolder, &names) != 0) return footprint;
    for (const std::string& name : names) {
        const std::string path = dataFolder + "/" + name;
        platform::FileInfo info;
        if (files.DescribePath(path, false, &info) != 0 ||
            info.kind != platform::FileKind::kRegular)
            continue;
        footprint.bytes += std::max<int64_t>(info.size, 0);
        if (!name.ends_with(".titles")) continue;
        for (const PageTitle& page : ReadTitleFile(path)) {
            if (page.captured <= 0) continue;
            // An oldestCapture of 0 means no time has been seen yet, so the first positive capture
            // sets it. For example, captures 500 then 300 give oldest 300 and newest 500.
            footprint.oldestCapture = footprint.oldestCapture == 0
                                          ? page.captured
                                          : std::min(footprint.oldestCapture, page.captured);
            footprint.newestCapture = std::max(footprint.newestCapture, page.captured);
        }
    }
    return footprint;
}
