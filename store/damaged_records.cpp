// Finding and dropping the damaged records of the page store (see
// damaged_records.h).
#include "store/damaged_records.h"

#include <algorithm>

#include "dictionary/dictionary.h"
#include "platform/file_seam.h"
#include "platform/le_coding.h"
#include "store/body_store.h"
#include "store/group_keys.h"
#include "store/page_name_file.h"
#include "store/page_titles.h"
#include "store/store_bucket.h"

namespace {

// The bytes of a record, empty when it has none.
std::string RecordBytes(CStoreBucket& bucket, const std::string& key) {
    std::string data;
    if (StoreKeyRecord* record = bucket.FindKey(key.c_str())) bucket.ReadKeyRecord(*record, &data);
    return data;
}

std::string PageNameFileOf(const CStoreBucket& bucket, const std::string& pagesKey) {
    EntryCursor cursor;
    cursor.bucketNumber = bucket.Number();
    cursor.bucket = const_cast<CStoreBucket*>(&bucket);
    return cursor.PageNameFileOfPagesRecord(pagesKey.c_str());
}

// Every name a page-name file holds, by mask number.
void AppendAllNames(const std::string& pageNameFile, std::vector<std::string>* pages) {
    const CPageNameFile names(pageNameFile);
    for (int number = 0; number < CDictionaryMaskTable::kCapacity; ++number) {
        std::string name = names.ReadName(number);
        if (!name.empty()) pages->push_back(std::move(name));
    }
}

}  // namespace

std::string DamagedRecord::Identity() const {
    return "bucket " + std::to_string(bucketNumber) +
           (pagesKey.empty() ? " file" : ", dictionary " + pagesKey);
}

std::string DamagedRecord::Describe() const {
    std::string what = pagesKey.empty()                     ? "the file cannot be read"
                       : pagesUnreadable && wordsUnreadable ? "neither record can be read"
                       : pagesUnreadable                    ? "the pages record cannot be read"
                                                            : "the words record cannot be read";
    return Identity() + ": " + what + " (" + std::to_string(pages.size()) +
           (pages.size() == 1 ? " page)" : " pages)");
}

std::optional<DamagedRecord> CheckGroup(CStoreBucket& bucket, const std::string& pagesKey) {
    CDictionary dictionary;
    const std::string pagesBytes = RecordBytes(bucket, pagesKey);
    const uint8_t* p = le::BytesOf(pagesBytes);
    const bool pagesRead = dictionary.ReadPages(&p, p + pagesBytes.size(), false, kNoPageKey);
    const std::string wordsBytes = RecordBytes(bucket, WordsKeyOf(pagesKey));
    p = le::BytesOf(wordsBytes);
    CDictionary words;
    const bool wordsRead = words.ReadWords(&p, p + wordsBytes.size(), PageMask::Full());
    // A file that could not be read says nothing about its records.
    if ((pagesRead && wordsRead) || bucket.ReadFailed()) return std::nullopt;

    DamagedRecord damaged;
    damaged.bucketNumber = bucket.Number();
    damaged.pagesKey = pagesKey;
    damaged.pagesUnreadable = !pagesRead;
    damaged.wordsUnreadable = !wordsRead;
    const std::string pageNameFile = PageNameFileOf(bucket, pagesKey);
    if (pagesRead) {
        const CPageNameFile names(pageNameFile);
        for (const auto& entry : dictionary.masks.entries)
            damaged.pages.push_back(dictionary.masks.PageName(entry->maskNumber, names));
    } else {
        AppendAllNames(pageNameFile, &damaged.pages);
    }
    return damaged;
}

std::optional<DamagedRecord> CheckBucketFile(CStoreBucket& bucket) {
    if (bucket.IsLoaded() || !bucket.HoldsLock()) return std::nullopt;
    if (bucket.LoadStatus() != kStatusDamaged && bucket.LoadStatus() != kStatusWrongVersion)
        return std::nullopt;
    DamagedRecord damaged;
    damaged.bucketNumber = bucket.Number();
    for (const std::string& file : PageNameFilesOfBucket(bucket.Store().Folder(), bucket.Number()))
        AppendAllNames(file, &damaged.pages);
    return damaged;
}

namespace {

// The damaged records of one open bucket.
void CheckBucket(CStoreBucket& bucket, std::vector<DamagedRecord>* found) {
    if (auto damaged = CheckBucketFile(bucket)) {
        found->push_back(std::move(*damaged));
        return;
    }
    std::vector<std::string> groups;
    for (const StoreKeyRecord& record : bucket.Keys())
        if (!record.key.empty() && IsPagesKey(record.key.c_str())) groups.push_back(record.key);
    for (const std::string& group : groups)
        if (auto damaged = CheckGroup(bucket, group)) found->push_back(std::move(*damaged));
}

}  // namespace

std::vector<DamagedRecord> FindDamagedRecords(CBodyStore& store) {
    std::vector<DamagedRecord> found;
    for (uint32_t number = 0; number < store.BucketCount(); ++number) {
        CStoreBucket bucket(store, number);
        CheckBucket(bucket, &found);
    }
    return found;
}

std::vector<DamagedRecord> DropDamagedRecords(CBodyStore& store,
                                              const std::vector<std::string>& identities) {
    auto named = [&](const DamagedRecord& record) {
        return std::find(identities.begin(), identities.end(), record.Identity()) !=
               identities.end();
    };
    std::vector<DamagedRecord> dropped;
    for (uint32_t number = 0; number < store.BucketCount(); ++number) {
        CStoreBucket bucket(store, number);
        std::vector<DamagedRecord> found;
        CheckBucket(bucket, &found);
        std::vector<DamagedRecord> groups;
        for (DamagedRecord& record : found) {
            if (!named(record)) continue;
            if (!record.pagesKey.empty()) {
                bucket.RemoveKey(record.pagesKey.c_str());
                bucket.RemoveKey(WordsKeyOf(record.pagesKey).c_str());
                groups.push_back(std::move(record));
            } else if (StatusSucceeded(bucket.StartAfresh())) {
                RemoveBucketTitleFiles(store.Folder(), number);
                dropped.push_back(std::move(record));
            }
        }
        // The dictionaries are gone only once the directory is written; their
        // titles after them.
        if (groups.empty() || !bucket.Save()) continue;
        for (const DamagedRecord& group : groups)
            WriteTitleFile(TitleFileOf(PageNameFileOf(bucket, group.pagesKey)), {});
        dropped.insert(dropped.end(), groups.begin(), groups.end());
    }
    return dropped;
}
