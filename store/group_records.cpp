// Loading and saving a dictionary group's two records (see group_records.h).
#include "store/group_records.h"

#include <memory>
#include <vector>

#include "platform/le_coding.h"
#include "services/error_log.h"
#include "store/bucket_write_log.h"
#include "store/group_keys.h"
#include "store/store_bucket.h"
#include "store/written_words.h"

namespace {

// The record's bytes, or nothing when the entry has no data (or is absent).
std::string ReadRecord(CStoreBucket& bucket, const std::string& key,
                       const GroupLoadOptions& options) {
    std::string data;
    if (options.addMissingKeys) {
        bucket.ReadEntry(key.c_str(), &data);
    } else if (const StoreKeyRecord* record = bucket.FindKey(key.c_str())) {
        bucket.ReadKeyRecord(*record, &data);
    }
    return data;
}

bool WriteRecord(CStoreBucket& bucket, const std::string& key, const std::string& bytes) {
    // An entry is at most 4 GiB; a longer record is refused rather than cut.
    if (bytes.size() > UINT32_MAX) return false;
    return StatusSucceeded(
        bucket.WriteEntry(key.c_str(), bytes.data(), static_cast<uint32_t>(bytes.size())));
}

}  // namespace

bool LoadGroupPages(CStoreBucket& bucket, const std::string& pagesKey, CDictionary& dictionary,
                    const GroupLoadOptions& options, size_t* bytes, size_t* bytesLeft) {
    const std::string data = ReadRecord(bucket, pagesKey, options);
    if (bytes) *bytes = data.size();
    const uint8_t* p = le::BytesOf(data);
    const uint8_t* const end = p + data.size();
    const bool read = dictionary.ReadPages(&p, end, options.expire, options.keepKey);
    if (bytesLeft) *bytesLeft = static_cast<size_t>(end - p);
    return read;
}

bool LoadGroupWords(CStoreBucket& bucket, const std::string& pagesKey, CDictionary& dictionary,
                    const PageMask& filter, const GroupLoadOptions& options, size_t* bytes) {
    const std::string wordsKey = WordsKeyOf(pagesKey);
    std::string data = wordsKey.empty() ? std::string() : ReadRecord(bucket, wordsKey, options);
    if (bytes) *bytes = data.size();
    return dictionary.ReadWordsRecord(std::move(data), filter);
}

GroupLoad LoadGroup(CStoreBucket& bucket, const std::string& pagesKey, CDictionary& dictionary,
                    const GroupLoadOptions& options) {
    GroupLoad load;
    load.pagesRead = LoadGroupPages(bucket, pagesKey, dictionary, options, &load.pagesBytes,
                                    &load.pagesBytesLeft);
    if (!load.pagesRead) return load;
    PageMask filter = PageMask::Full();
    if (options.leaveOutKeptPage)
        filter = AndNot(filter, dictionary.masks.MaskForKey(options.keepKey));
    load.wordsRead =
        LoadGroupWords(bucket, pagesKey, dictionary, filter, options, &load.wordsBytes);
    return load;
}

namespace {

// The words record just written, handed to the next search that visits it
// with the block starts its writer noted (store/written_words.h).
void HandOverWritten(CStoreBucket& bucket, const std::string& wordsKey, std::string record,
                     const std::vector<uint32_t>& blockStart) {
    if (!WrittenWords().Wanted()) return;  // no search in this process
    const StoreKeyRecord* written = bucket.FindKey(wordsKey.c_str());
    if (!written || !written->extent) return;
    auto index = std::make_shared<CWordsIndex>();
    index->Adopt(std::move(record), blockStart);
    if (written->extent->size > static_cast<int32_t>(CWrittenWords::kWholeRecordBytes))
        index->DropRecord();
    WrittenWords().Keep({bucket.Path(), wordsKey, written->extent->offset, written->extent->size,
                         BucketWriteLog().Position(bucket.Path()), std::move(index)});
}

}  // namespace

bool SaveGroup(CStoreBucket& bucket, const std::string& pagesKey, const CDictionary& dictionary) {
    std::string bytes;
    std::vector<uint32_t> blockStart;
    dictionary.WriteWords(&bytes, PageMask::Full(),
                          WrittenWords().Wanted() ? &blockStart : nullptr);
    const std::string wordsKey = WordsKeyOf(pagesKey);
    if (!WriteRecord(bucket, wordsKey, bytes)) {
        // The pages record is not written over words that were not stored:
        // its mask numbers would name pages for other pages' words.
        LogError("Unable to save dictionary %s %d", pagesKey.c_str(), 2718);
        return false;
    }
    HandOverWritten(bucket, wordsKey, std::move(bytes), blockStart);
    bytes = std::string();
    if (dictionary.WritePages(&bytes, PageMask::Full()) && WriteRecord(bucket, pagesKey, bytes))
        return true;
    LogError("Unable to save dictionary %s %d", pagesKey.c_str(), 2710);
    return false;
}
