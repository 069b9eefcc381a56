// The cursor of store enumeration: its reads and page-name file paths, and
// the files beside a bucket file that belong to its records. The
// walk over one bucket is CStoreBucket::Enumerate (store_bucket.cpp), the
// walk over a whole store CBodyStore::ForEach (body_store.cpp). See
// store_enumeration.h.
#include "store/store_enumeration.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "platform/file_seam.h"
#include "platform/file_system.h"
#include "services/error_log.h"
#include "store/body_store.h"
#include "store/group_keys.h"
#include "store/store_bucket.h"

bool EntryCursor::ReadData(std::string* data) const { return ReadHead(data, 0); }

bool EntryCursor::ReadHead(std::string* data, uint32_t limit) const {
    if (!bucket || !keyRecord) {
        data->clear();
        return false;
    }
    return bucket->ReadKeyRecord(*keyRecord, data, limit);
}

std::string EntryCursor::PageNameFileOfWordsRecord(const char* wordsKey) const {
    return PageNameFileOfPagesRecord(PagesKeyOf(wordsKey).c_str());
}

std::string EntryCursor::PageNameFileOfPagesRecord(const char* pagesKey) const {
    const std::string folder = bucket ? bucket->Store().Folder() : std::string();
    return folder + "/" + std::to_string(static_cast<int32_t>(bucketNumber)) + "_" + pagesKey +
           kPageNameExtension;
}

std::vector<std::string> BucketFilesOf(const std::string& folder, uint32_t bucketNumber, char mark,
                                       std::string_view suffix) {
    const std::string prefix = std::to_string(bucketNumber) + "_" + mark;
    std::vector<std::string> names, files;
    platform::FileSystem().List(folder, &names);  // none: no files
    for (const std::string& name : names)
        if (name.starts_with(prefix) && name.ends_with(suffix))
            files.push_back(folder + "/" + name);
    std::sort(files.begin(), files.end());
    return files;
}

bool RemoveBucketFilesOf(const std::string& folder, uint32_t bucketNumber, char mark,
                         std::string_view suffix, const char* kind) {
    bool removed = true;
    for (const std::string& path : BucketFilesOf(folder, bucketNumber, mark, suffix)) {
        int code = 0;
        if (platform::RemoveFile(path, &code)) continue;
        LogError("Unable to remove the %s %s: %s", kind, path.c_str(), std::strerror(code));
        removed = false;
    }
    return removed;
}
