// The cursor of store enumeration: its reads and page-name file paths. The
// walk over one bucket is CStoreBucket::Enumerate (store_bucket.cpp), the
// walk over a whole store CBodyStore::ForEach (body_store.cpp). See
// store_enumeration.h.
#include "store/store_enumeration.h"

#include <string>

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
           ".ini";
}
