// Saving and taking a words record's places (see words_places_file.h).
#include "store/words_places_file.h"

#include "dictionary/words_record_layout.h"
#include "platform/atomic_file.h"
#include "platform/file_seam.h"
#include "platform/le_coding.h"
#include "store/store_bucket.h"
#include "store/store_enumeration.h"

namespace {

// Every places file starts with these five bytes, and DecodeWordsPlaces rejects a file that does
// not.
constexpr char kMagic[] = {'P', 'M', 'W', 'P', 1};
constexpr size_t kMagicBytes = sizeof kMagic;
constexpr char kPlacesMark = 'w';
constexpr char kExtension[] = ".places";
// A places file holds a 4-byte start per 16 blocks: far below this.
constexpr size_t kMaxFileBytes = size_t{64} << 20;

// Writes little-endian as two 32-bit halves, low half first, and Get64 reads them back in that
// order. The file's bytes are therefore the same on any host.
void Put64(std::string* out, uint64_t v) {
    le::PutFixed32(out, static_cast<uint32_t>(v));
    le::PutFixed32(out, static_cast<uint32_t>(v >> 32));
}

// False when fewer than eight bytes remain before end.
bool Get64(const uint8_t** p, const uint8_t* end, uint64_t* v) {
    uint32_t low = 0;
    uint32_t high = 0;
    if (!le::GetFixed32(p, end, &low) || !le::GetFixed32(p, end, &high)) return false;
    *v = (uint64_t{high} << 32) | low;
    return true;
}

// Only reinterprets the bits, so a negative value written through Put64 reads back unchanged.
bool GetSigned64(const uint8_t** p, const uint8_t* end, int64_t* v) {
    uint64_t u = 0;
    if (!Get64(p, end, &u)) return false;
    *v = static_cast<int64_t>(u);
    return true;
}

// Tells a cut or damaged file from the one written: eight bytes at a time,
// each multiplied in (an FNV-1a of 64-bit words), the tail byte by byte.
uint64_t Checksum(std::string_view bytes) {
    constexpr uint64_t kPrime = 1099511628211ull;
    uint64_t hash = 14695981039346656037ull;
    size_t at = 0;
    // Words are decoded little-endian, so the checksum of a given file does not depend on the
    // host's byte order.
    for (; at + 8 <= bytes.size(); at += 8) {
        const auto* p = reinterpret_cast<const uint8_t*>(bytes.data() + at);
        const uint64_t word = le::DecodeFixed32(p) | uint64_t{le::DecodeFixed32(p + 4)} << 32;
        hash = (hash ^ word) * kPrime;
        // Multiplying carries bits only upward, so this step folds the high bits back into the low
        // ones before the next word.
        hash ^= hash >> 29;
    }
    for (; at < bytes.size(); ++at) hash = (hash ^ static_cast<uint8_t>(bytes[at])) * kPrime;
    return hash;
}

// The whole file at path in one read; false when it cannot be had whole.
bool ReadPlacesFile(const std::string& path, std::string* bytes) {
    // Refuses anything that is not a regular file, is empty or is larger than kMaxFileBytes. A
    // read that returns fewer bytes than the file's size also fails.
    platform::CFile file;
    platform::FileInfo info;
    if (file.Open(path, platform::OpenMode::kRead) != 0 || file.Describe(&info) != 0 ||
        info.kind != platform::FileKind::kRegular || info.size <= 0 ||
        static_cast<uint64_t>(info.size) > kMaxFileBytes)
        return false;
    bytes->resize(static_cast<size_t>(info.size));
    size_t got = 0;
    return file.ReadAt(0, bytes->data(), bytes->size(), &got) == 0 && got == bytes->size();
}

// Only keys of 1 to 10 ASCII digits have a places file. For "", "12a" or an 11-digit key,
// WordsPlacesPath returns "".
bool IsDictionaryNumber(const std::string& key) {
    if (key.empty() || key.size() > 10) return false;
    for (const char c : key)
        if (c < '0' || c > '9') return false;
    return true;
}

// A record without data is stamped with offset 0 and size 0.
WordsPlacesStamp StampOf(const CStoreBucket& bucket, const StoreKeyRecord& record) {
    WordsPlacesStamp stamp;
    stamp.file = bucket.LoadedStamp();
    stamp.saveCounter = bucket.LoadedSaveCounter();
    stamp.key = record.key;
    stamp.offset = record.extent ? record.extent->offset : 0;
    stamp.size = record.extent ? record.extent->size : 0;
    return stamp;
}

}  // namespace

std::string WordsPlacesPath(const std::string& bucketPath, const std::string& key) {
    if (!IsDictionaryNumber(key)) return "";
    const size_t slash = bucketPath.rfind('/');
    const size_t dot = bucketPath.rfind('.');
    // A dot counts as an extension only after the last slash. For example, "d/12.bkt" with key "7"
    // gives "d/12_w7.places", and "a.b/12" gives "a.b/12_w7.places".
    const bool hasExtension =
        dot != std::string::npos && (slash == std::string::npos || dot > slash);
    return bucketPath.substr(0, hasExtension ? dot : bucketPath.size()) + "_" + kPlacesMark + key +
           kExtension;
}

// Layout: the magic bytes, five 64-bit file-stamp fields, a 16-bit save counter, the 32-bit offset
// and size, a one-byte key length and the key, then blockCount, arraysEnd, the start count and the
// starts, and finally a 64-bit checksum over everything before it.
std::string EncodeWordsPlaces(const WordsPlacesStamp& stamp, const WordsPlaces& places) {
    std::string out(kMagic, kMagicBytes);
    Put64(&out, stamp.file.device);
    Put64(&out, stamp.file.inode);
    Put64(&out, static_cast<uint64_t>(stamp.file.size));
    Put64(&out, static_cast<uint64_t>(stamp.file.modifiedNs));
    Put64(&out, static_cast<uint64_t>(stamp.file.changedNs));
    le::PutFixed16(&out, stamp.saveCounter);
    le::PutFixed32(&out, static_cast<uint32_t>(stamp.offset));
    le::PutFixed32(&out, static_cast<uint32_t>(stamp.size));
    out.push_back(static_cast<char>(stamp.key.size()));
    out += stamp.key;
    le::PutFixed32(&out, places.blockCount);
    le::PutFixed32(&out, places.arraysEnd);
    le::PutFixed32(&out, static_cast<uint32_t>(places.strideStart.size()));
    for (const uint32_t start : places.strideStart) le::PutFixed32(&out, start);
    Put64(&out, Checksum(out));
    return out;
}

bool DecodeWordsPlaces(std::string_view bytes, WordsPlacesStamp* stamp, WordsPlaces* places) {
    if (bytes.size() < kMagicBytes + 8 ||
        bytes.substr(0, kMagicBytes) != std::string_view(kMagic, kMagicBytes))
        return false;
    // The checksum is verified over everything but the last eight bytes before any field is
    // parsed, so a cut or altered file fails here.
    const std::string_view body = bytes.substr(0, bytes.size() - 8);
    const auto* p = reinterpret_cast<const uint8_t*>(body.data()) + kMagicBytes;
    const auto* const end = reinterpret_cast<const uint8_t*>(body.data()) + body.size();
    uint64_t checksum = 0;
    const auto* sum = end;
    // sum starts at the end of the body and reads exactly the eight trailing checksum bytes.
    if (!Get64(&sum, sum + 8, &checksum) || checksum != Checksum(body)) return false;
    uint8_t keyLength = 0;
    uint32_t offset = 0;
    uint32_t size = 0;
    uint32_t runs = 0;
    if (!Get64(&p, end, &stamp->file.device) || !Get64(&p, end, &stamp->file.inode) ||
        !GetSigned64(&p, end, &stamp->file.size) ||
        !GetSigned64(&p, end, &stamp->file.modifiedNs) ||
        !GetSigned64(&p, end, &stamp->file.changedNs) ||
        !le::GetFixed16(&p, end, &stamp->saveCounter) || !le::GetFixed32(&p, end, &offset) ||
        !le::GetFixed32(&p, end, &size) || !le::GetByte(&p, end, &keyLength) || end - p < keyLength)
        return false;
    stamp->offset = static_cast<int32_t>(offset);
    stamp->size = static_cast<int32_t>(size);
    stamp->key.assign(reinterpret_cast<const char*>(p), keyLength);
    p += keyLength;
    // The remaining bytes must equal runs times four exactly, so any extra or missing bytes reject
    // the file. The size_t product cannot overflow for any 32-bit count.
    if (!le::GetFixed32(&p, end, &places->blockCount) ||
        !le::GetFixed32(&p, end, &places->arraysEnd) || !le::GetFixed32(&p, end, &runs) ||
        static_cast<size_t>(end - p) != size_t{runs} * 4)
        return false;
    places->strideStart.resize(runs);
    for (uint32_t& start : places->strideStart) {
        start = le::DecodeFixed32(p);
        p += 4;
    }
    return true;
}

// The saved places are used only when their stamp equals the record's key, offset and size and the
// bucket's loaded file state. When savedAt is given, that state is not compared but handed back
// instead. Passing the stamp is not enough: the places must also be plausible for the record's
// size, and the record's head must still show a version no newer than kWordsRecordVersion and the
// same block count at bytes 1 to 4.
bool ReadWordsPlaces(CStoreBucket& bucket, const StoreKeyRecord& record, WordsPlaces* places,
                     BucketState* savedAt) {
    const std::string path = WordsPlacesPath(bucket.Path(), record.key);
    if (path.empty() || !record.extent || bucket.LoadedStamp().size < 0) return false;
    std::string bytes;
    if (!ReadPlacesFile(path, &bytes)) return false;
    WordsPlacesStamp saved;
    if (!DecodeWordsPlaces(bytes, &saved, places)) return false;
    WordsPlacesStamp now = StampOf(bucket, record);
    if (savedAt) {
        *savedAt = BucketState{saved.file, saved.saveCounter};
        now.file = saved.file;
        now.saveCounter = saved.saveCounter;
    }
    if (!(saved == now)) return false;
    const auto recordSize = static_cast<uint32_t>(record.extent->size);
    if (!PlausibleWordsPlaces(*places, recordSize)) return false;
    // The record's head as the places were made from it.
    uint8_t head[kWordsRecordHeadBytes];
    if (!bucket.ReadKeyRecordAt(record, 0, head, sizeof head)) return false;
    return head[0] <= kWordsRecordVersion && le::DecodeFixed32(head + 1) == places->blockCount;
}

bool SaveWordsPlaces(const CStoreBucket& bucket, const StoreKeyRecord& record,
                     const WordsPlaces& places) {
    const std::string path = WordsPlacesPath(bucket.Path(), record.key);
    // Records without data, keys without a places path and empty start lists are not saved.
    if (path.empty() || !record.extent || bucket.LoadedStamp().size < 0 ||
        places.strideStart.empty())
        return false;
    const std::string bytes = EncodeWordsPlaces(StampOf(bucket, record), places);
    // Writes the bytes to path.new, then replaces path with it, without a sync. A file cut short
    // fails its checksum on the next read and is not used.
    return ReplaceFileContentsUnsynced(path, path + ".new", bytes) == 0;
}

// Removes every "<bucket>_w…places" file in folder, logging each one that is left.
bool RemoveBucketPlacesFiles(const std::string& folder, uint32_t bucketNumber) {
    return RemoveBucketFilesOf(folder, bucketNumber, kPlacesMark, kExtension, "words places file");
}
