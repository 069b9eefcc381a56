// The store checker (see store_check.h).
#include "search/store_check.h"

#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "dictionary/dictionary.h"
#include "platform/file_seam.h"
#include "platform/registry.h"
#include "search/search_term_cache.h"
#include "services/settings.h"
#include "store/body_store.h"
#include "store/damaged_records.h"
#include "store/group_keys.h"
#include "store/group_trust.h"
#include "store/named_mutex.h"
#include "store/page_name_file.h"
#include "store/page_record.h"
#include "store/store_bucket.h"
#include "store/store_enumeration.h"

namespace {

// Gathers the check's counts and passes each problem line to the caller's report function; every
// method below that finds something wrong ends in Problem, so problems counts every line, reported
// or not.
class CChecker {
  public:
    CChecker(StoreProblemReport report, void* context) : m_report(report), m_context(context) {}

    void Problem(const char* format, ...) __attribute__((format(printf, 2, 3))) {
        // vsnprintf never writes past this buffer, so a longer line reaches the report cut short
        // but still zero-terminated.
        char line[4400];
        va_list args;
        va_start(args, format);
        std::vsnprintf(line, sizeof line, format, args);
        va_end(args);
        // Counted before the null check, so a check run with no report function still returns a
        // true problems count.
        ++m_counts.problems;
        if (m_report) m_report(m_context, line);
    }

    // A file that could not be read: a problem, but no damage seen.
    void Unreadable(const std::string& path, const std::string& why) {
        // Unreadable files are also counted in problems through the call below, so unreadable is
        // always at most problems.
        ++m_counts.unreadable;
        Problem("%s: %s", path.c_str(), why.c_str());
    }

    // The bucket, or null when its file is missing or empty (nothing to
    // check) or cannot be loaded (reported).
    std::unique_ptr<CStoreBucket> OpenBucket(CBodyStore& store, uint32_t number) {
        const std::string path = store.BucketPath(number);
        platform::FileInfo info;
        // The path is examined before any bucket is built, because building one on a missing or
        // empty file would create or initialise it.
        const int error = platform::FileSystem().DescribePath(path, false, &info);
        // A missing file is an empty bucket: neither reported nor counted.
        if (error == ENOENT) return nullptr;
        if (error != 0) {
            Unreadable(path, "cannot be read (" + platform::ErrorText(error) + ")");
            return nullptr;
        }
        if (info.kind != platform::FileKind::kRegular) {
            Unreadable(path, "not a regular file");
            return nullptr;
        }
        if (info.size == 0) return nullptr;
        // Counted once the file exists, is regular and is non-empty, even when loading it fails
        // just below.
        ++m_counts.bucketFiles;
        auto bucket = std::make_unique<CStoreBucket>(store, number);
        if (!bucket->HoldsLock()) {
            Unreadable(path, "the store lock is unavailable");
            return nullptr;
        }
        const uint32_t status = bucket->LoadStatus();
        // A wrong version is reported as a problem rather than as unreadable, since the file was
        // read but its layout is not this version's.
        if (status == kStatusWrongVersion) {
            Problem("%s: not a bucket file of this version (its keys cannot be read)",
                    path.c_str());
            return nullptr;
        }
        if (status == kStatusReadFailed || status == kStatusNoFile) {
            Unreadable(path, "cannot be read (its keys cannot be read)");
            return nullptr;
        }
        // Reaching here with the read succeeding but nothing loaded means the bytes themselves are
        // damaged.
        if (!bucket->IsLoaded()) {
            Problem("%s: damaged header or directory (its keys cannot be read)", path.c_str());
            return nullptr;
        }
        // The bucket is still returned: the keys before the directory's early end are checked as
        // usual.
        if (const int32_t hidden = bucket->DirectoryBytesHidden(); hidden > 0)
            Problem("%s: the directory ends %d bytes early (the keys after its end are lost)",
                    path.c_str(), hidden);
        // With no directory, the only trace of lost pages is the page-name files that no key now
        // names; none of them means nothing is reported.
        if (bucket->LoadedWithoutDirectory())
            if (const size_t lost = OrphanNameFiles(*bucket).size(); lost > 0)
                Problem(
                    "%s: the header is cut short before its directory; the pages named in "
                    "%zu page-name file%s of it are lost",
                    path.c_str(), lost, lost == 1 ? "" : "s");
        return bucket;
    }

    // The entry's data; false (reported) when its range cannot be read.
    bool ReadEntry(CStoreBucket& bucket, const StoreKeyRecord& record, std::string* data) {
        data->clear();
        // An entry with no extent holds no bytes, so it is an empty, valid entry.
        if (!record.extent) return true;
        if (bucket.ReadKeyRecord(record, data)) return true;
        // ReadFailed separates an I/O failure, counted as unreadable, from a range beyond the
        // file's end, which is damage.
        if (bucket.ReadFailed()) {
            Unreadable(bucket.Path(), "entry " + record.key + " cannot be read");
            return false;
        }
        Problem("%s: entry %s lies past the end of the file", bucket.Path().c_str(),
                record.key.c_str());
        return false;
    }

    void CheckPageBucket(CBodyStore& store, uint32_t number) {
        std::unique_ptr<CStoreBucket> bucket = OpenBucket(store, number);
        if (!bucket) return;
        for (const StoreKeyRecord& record : bucket->Keys()) {
            std::string data;
            // Every entry's range is read, whatever its key, so a bad entry is reported even when
            // it is not a pages record; the loop goes on with the next key.
            if (!ReadEntry(*bucket, record, &data)) continue;
            if (IsPagesKey(record.key.c_str())) CheckDictionary(*bucket, record, data);
        }
    }

    void CheckDictionary(CStoreBucket& bucket, const StoreKeyRecord& pagesRecord,
                         const std::string& pagesData) {
        const char* path = bucket.Path().c_str();
        const std::string& pagesKey = pagesRecord.key;
        ++m_counts.dictionaries;
        CDictionary dictionary;
        const uint8_t* p = Bytes(pagesData);
        const uint8_t* const pagesEnd = p + pagesData.size();
        // ReadPages advances p; what is left between p and pagesEnd is passed on to
        // PagesRecordFault.
        if (!dictionary.ReadPages(&p, pagesEnd, false, kNoPageKey)) {
            Problem("%s: pages record %s cannot be read", path, pagesKey.c_str());
            return;
        }
        const std::string pagesFault =
            PagesRecordFault(dictionary, static_cast<size_t>(pagesEnd - p));
        if (!pagesFault.empty()) {
            Problem("%s: pages record %s is not as written: %s", path, pagesKey.c_str(),
                    pagesFault.c_str());
            // A faulty pages record stops this dictionary's check, so its pages are neither
            // counted nor compared with their words or names.
            return;
        }
        m_counts.pages += dictionary.masks.m_size;
        const std::string wordsKey = WordsKeyOf(pagesKey);
        const StoreKeyRecord* words = bucket.FindKey(wordsKey.c_str());
        std::string wordsData;
        bool wordsRead = false;
        // A missing or empty words record is reported, but the pages are still checked against
        // their names with wordsRead false.
        if (!words || !words->extent) {
            Problem("%s: pages record %s has no words record %s", path, pagesKey.c_str(),
                    wordsKey.c_str());
        } else if (ReadEntry(bucket, *words, &wordsData)) {
            const uint8_t* w = Bytes(wordsData);
            const uint8_t* const end = w + wordsData.size();
            wordsRead = dictionary.ReadWords(&w, end, PageMask::Full());
            if (!wordsRead) Problem("%s: words record %s cannot be read", path, wordsKey.c_str());
            const std::string fault =
                wordsRead ? WordsRecordFault(dictionary, static_cast<size_t>(end - w)) : "";
            if (!fault.empty())
                Problem("%s: words record %s is not as written: %s", path, wordsKey.c_str(),
                        fault.c_str());
        }
        // A cursor holding just the bucket and its number is enough to find the page-name file of
        // this pages record.
        EntryCursor cursor;
        cursor.bucket = &bucket;
        cursor.bucketNumber = bucket.Number();
        const std::string names = cursor.PageNameFileOfPagesRecord(pagesKey.c_str());
        CheckPages(dictionary, wordsRead, names, path, pagesKey, wordsKey);
    }

    // The pages of a dictionary against their names and their words.
    void CheckPages(const CDictionary& dictionary, bool wordsRead, const std::string& names,
                    const char* path, const std::string& pagesKey, const std::string& wordsKey) {
        bool unreadable = false;
        const GroupTrust trust = TrustGroup(dictionary, wordsRead, names, &unreadable);
        // An unreadable page-name file is one unreadable line; its per-page findings are not
        // reported.
        if (unreadable) {
            Unreadable(names, "cannot be read");
            return;
        }
        for (const std::string& problem : trust.fileProblems)
            Problem("%s: %s", names.c_str(), problem.c_str());
        for (const GroupTrust::Page& page : trust.untrusted)
            Problem("%s: page %d of %s %s", names.c_str(), page.maskNumber, pagesKey.c_str(),
                    page.why.c_str());
        for (const GroupTrust::Page& page : trust.unfound)
            Problem("%s: words record %s has lost page %d (%s): it %s", path, wordsKey.c_str(),
                    page.maskNumber, page.name.c_str(), page.why.c_str());
    }

    // The term record: items of a 4-byte time, the text and a zero byte.
    void CheckTermStore(CBodyStore& store) {
        // The search-term record is looked for only in bucket 0 of the term store.
        std::unique_ptr<CStoreBucket> bucket = OpenBucket(store, 0);
        if (!bucket) return;
        for (const StoreKeyRecord& record : bucket->Keys()) {
            std::string data;
            if (!ReadEntry(*bucket, record, &data)) continue;
            // Other keys of this bucket were read only to check their ranges.
            if (record.key != CSearchTermCache::kRecordKey) continue;
            std::vector<CSearchTerm> terms;
            const uint8_t* p = Bytes(data);
            // The decoded terms are dropped; only a record that ends inside a term is reported.
            if (!DecodeSearchTerms(p, p + data.size(), &terms))
                Problem("%s: the search-term record ends inside a term", bucket->Path().c_str());
        }
    }

    const StoreCheckCounts& Counts() const { return m_counts; }

  private:
    static const uint8_t* Bytes(const std::string& data) {
        return reinterpret_cast<const uint8_t*>(data.data());
    }

    StoreProblemReport m_report;
    void* m_context;
    StoreCheckCounts m_counts;
};

}  // namespace

StoreCheckCounts CheckStores(CBodyStore* pageStore, CBodyStore* termStore,
                             StoreProblemReport report, void* context) {
    CChecker checker(report, context);
    // The page store's mutex is taken when there is one, otherwise the term store's; with neither
    // store there is nothing to check and all counts stay zero.
    CBodyStore* any = pageStore ? pageStore : termStore;
    if (!any) return checker.Counts();
    CMclAutoLock lock(any->Mutex());
    // Without the lock nothing is read, so the result is a single unreadable line.
    if (!lock.Held()) {
        checker.Unreadable(any->Folder(), "the store lock is unavailable");
        return checker.Counts();
    }
    if (pageStore)
        for (uint32_t n = 0; n < pageStore->BucketCount(); ++n)
            checker.CheckPageBucket(*pageStore, n);
    if (termStore) checker.CheckTermStore(*termStore);
    std::string settings;
    // The settings file is checked after the stores; an unreadable hive counts as unreadable, any
    // other fault as damage.
    if (const std::string fault = SettingsFileFault(&settings); !fault.empty()) {
        if (fault == kRegHiveUnreadable)
            checker.Unreadable(settings, fault);
        else
            checker.Problem("%s: %s", settings.c_str(), fault.c_str());
    }
    return checker.Counts();
}
