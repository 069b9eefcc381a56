// Finding and dropping the damaged records of the page store (see
// damaged_records.h).
#include "store/damaged_records.h"

#include <algorithm>

#include "dictionary/dictionary.h"
#include "platform/le_coding.h"
#include "store/body_store.h"
#include "store/group_keys.h"
#include "store/group_records.h"
#include "store/group_trust.h"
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

// Drops the pages of a group whose names cannot be trusted from both its
// records, then writes its page-name file anew with the trusted names only.
bool MendNames(CStoreBucket& bucket, const DamagedRecord& record) {
    CDictionary dictionary;
    const GroupLoad load = LoadGroup(bucket, record.pagesKey, dictionary, GroupLoadOptions{});
    if (!load.pagesRead || !load.wordsRead) return false;
    for (uint32_t key : record.untrustedKeys) dictionary.masks.RemovePageKey(key, true);
    if (!record.untrustedKeys.empty() && !SaveGroup(bucket, record.pagesKey, dictionary))
        return false;
    return ReplacePageNames(PageNameFileOf(bucket, record.pagesKey), record.trustedNames);
}

}  // namespace

std::string DamagedRecord::Identity() const {
    return "bucket " + std::to_string(bucketNumber) +
           (directoryCut        ? " directory"
            : !entryKey.empty() ? ", entry " + entryKey
            : pagesKey.empty()  ? " file"
                                : ", dictionary " + pagesKey);
}

std::string DamagedRecord::Describe() const {
    std::string what = directoryCut ? "its directory ends early or is gone, and keys are lost"
                       : !entryKey.empty() ? "its range lies past the end of the file"
                       : namesOnly         ? "its page-name file does not name its pages as written"
                       : pagesKey.empty()  ? "the file cannot be read"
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
    const uint8_t* const pagesEnd = p + pagesBytes.size();
    const bool pagesRead = dictionary.ReadPages(&p, pagesEnd, false, kNoPageKey) &&
                           PagesRecordFault(dictionary, static_cast<size_t>(pagesEnd - p)).empty();
    const std::string wordsBytes = RecordBytes(bucket, WordsKeyOf(pagesKey));
    p = le::BytesOf(wordsBytes);
    const uint8_t* const wordsEnd = p + wordsBytes.size();
    const bool wordsRead = dictionary.ReadWords(&p, wordsEnd, PageMask::Full()) &&
                           WordsRecordFault(dictionary, static_cast<size_t>(wordsEnd - p)).empty();
    // A file that could not be read says nothing about its records.
    if (bucket.ReadFailed()) return std::nullopt;
    const std::string pageNameFile = PageNameFileOf(bucket, pagesKey);
    bool namesUnreadable = false;
    GroupTrust trust;
    if (pagesRead) trust = TrustGroup(dictionary, wordsRead, pageNameFile, &namesUnreadable);
    if (namesUnreadable) return std::nullopt;
    // Pages rightly named that the words of their own address do not find:
    // the words record lost what its writer wrote, and cannot be trusted.
    const bool wordsLost = !trust.unfound.empty();
    if (pagesRead && wordsRead && trust.Sound()) return std::nullopt;

    DamagedRecord damaged;
    damaged.bucketNumber = bucket.Number();
    damaged.pagesKey = pagesKey;
    damaged.pagesUnreadable = !pagesRead;
    damaged.wordsUnreadable = !wordsRead || wordsLost;
    if (!pagesRead) {
        AppendAllNames(pageNameFile, &damaged.pages);
    } else if (damaged.wordsUnreadable) {
        const CPageNameFile names(pageNameFile);
        for (const auto& entry : dictionary.masks.entries)
            damaged.pages.push_back(dictionary.masks.PageName(entry->maskNumber, names));
    } else {
        // Only the names are at fault: what repair drops is the pages whose
        // names cannot be trusted, and the lines of no page.
        damaged.namesOnly = true;
        for (const GroupTrust::Page& page : trust.untrusted) {
            // A name with bytes no address holds tells nothing of the page.
            const bool garbled = std::any_of(page.name.begin(), page.name.end(),
                                             [](char c) { return static_cast<uint8_t>(c) < 0x20; });
            damaged.pages.push_back(garbled ? std::string() : page.name);
            damaged.untrustedKeys.push_back(
                dictionary.masks.FindByNumber(page.maskNumber)->pageKey);
        }
        damaged.trustedNames = trust.trustedNames;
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

std::vector<std::string> OrphanNameFiles(CStoreBucket& bucket) {
    std::vector<std::string> orphans;
    for (const std::string& file :
         PageNameFilesOfBucket(bucket.Store().Folder(), bucket.Number())) {
        const size_t mark = file.rfind('_');
        const std::string pagesKey = file.substr(mark + 1, file.size() - mark - 1 - 4);
        if (!bucket.FindKey(pagesKey.c_str())) orphans.push_back(file);
    }
    return orphans;
}

std::optional<DamagedRecord> CheckBucketDirectory(CStoreBucket& bucket) {
    // A directory cut short hides keys; so does a header cut before its
    // directory fields, seen by the page names beside it: the writer writes
    // a bucket's header before any name of its pages.
    const bool hidden = bucket.DirectoryBytesHidden() > 0;
    const std::vector<std::string> orphans = hidden || bucket.LoadedWithoutDirectory()
                                                 ? OrphanNameFiles(bucket)
                                                 : std::vector<std::string>{};
    if (!hidden && orphans.empty()) return std::nullopt;
    DamagedRecord damaged;
    damaged.bucketNumber = bucket.Number();
    damaged.directoryCut = true;
    for (const std::string& file : orphans) AppendAllNames(file, &damaged.pages);
    return damaged;
}

namespace {

// Whether record is an entry of no dictionary: a words record without its
// pages record among the bucket's keys.
bool OfNoDictionary(CStoreBucket& bucket, const StoreKeyRecord& record) {
    return !record.key.empty() && !IsPagesKey(record.key.c_str()) &&
           !bucket.FindKey(PagesKeyOf(record.key).c_str());
}

// The damaged records of one open bucket.
void CheckBucket(CStoreBucket& bucket, std::vector<DamagedRecord>* found) {
    if (auto damaged = CheckBucketFile(bucket)) {
        found->push_back(std::move(*damaged));
        return;
    }
    if (auto damaged = CheckBucketDirectory(bucket)) found->push_back(std::move(*damaged));
    std::vector<std::string> groups;
    for (const StoreKeyRecord& record : bucket.Keys())
        if (!record.key.empty() && IsPagesKey(record.key.c_str())) groups.push_back(record.key);
    for (const std::string& group : groups)
        if (auto damaged = CheckGroup(bucket, group)) found->push_back(std::move(*damaged));
    // An entry of no dictionary whose range the file does not hold.
    for (const StoreKeyRecord& record : bucket.Keys()) {
        if (!OfNoDictionary(bucket, record) || bucket.LiesInFile(record)) continue;
        if (bucket.ReadFailed()) return;
        DamagedRecord damaged;
        damaged.bucketNumber = bucket.Number();
        damaged.entryKey = record.key;
        found->push_back(std::move(damaged));
    }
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
        std::vector<DamagedRecord> groups, entries;
        for (DamagedRecord& record : found) {
            if (!named(record)) continue;
            if (record.directoryCut) {
                const std::vector<std::string> orphans = OrphanNameFiles(bucket);
                // A words record whose pages record the cut took is of no
                // dictionary: it goes with it (its range may be the damage,
                // and lie past the end once the file gives back its tail).
                std::vector<std::string> lone;
                for (const StoreKeyRecord& key : bucket.Keys())
                    if (OfNoDictionary(bucket, key)) lone.push_back(key.key);
                for (const std::string& key : lone) bucket.RemoveKey(key.c_str());
                if (!bucket.Save()) continue;
                for (const std::string& file : orphans) {
                    RemovePageNameFile(file);
                    WriteTitleFile(TitleFileOf(file), {});
                }
                dropped.push_back(std::move(record));
            } else if (!record.entryKey.empty()) {
                bucket.RemoveKey(record.entryKey.c_str());
                entries.push_back(std::move(record));
            } else if (record.namesOnly) {
                if (MendNames(bucket, record)) dropped.push_back(std::move(record));
            } else if (!record.pagesKey.empty()) {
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
        if ((groups.empty() && entries.empty()) || !bucket.Save()) continue;
        dropped.insert(dropped.end(), entries.begin(), entries.end());
        for (const DamagedRecord& group : groups) {
            const std::string names = PageNameFileOf(bucket, group.pagesKey);
            WriteTitleFile(TitleFileOf(names), {});
            // The names go with their dictionary: a later dictionary of the
            // same number starts with a page-name file of its own.
            RemovePageNameFile(names);
        }
        dropped.insert(dropped.end(), groups.begin(), groups.end());
    }
    return dropped;
}
