// Compaction of a bucket file: the rule, the compact copy written beside the
// file and renamed over it, and the store's compaction at rest. See
// bucket_compaction.h.
#include "store/bucket_compaction.h"

#include <algorithm>
#include <cerrno>
#include <vector>

#include "platform/file_system.h"
#include "services/error_log.h"
#include "store/body_store.h"
#include "store/bucket_write_log.h"
#include "store/compaction_count.h"
#include "store/kept_files.h"
#include "store/store_bucket.h"
#include "store/words_places_file.h"

namespace {

// Records are copied in pieces of this many bytes.
constexpr size_t kCopyPiece = 1 << 20;
constexpr int64_t kWholeFile = 0x7FFFFFFF;

bool SameRanges(std::vector<StoreExtent> a, std::vector<StoreExtent> b) {
    auto order = [](const StoreExtent& x, const StoreExtent& y) {
        return x.offset != y.offset ? x.offset < y.offset : x.size < y.size;
    };
    std::sort(a.begin(), a.end(), order);
    std::sort(b.begin(), b.end(), order);
    return std::equal(a.begin(), a.end(), b.begin(), b.end(),
                      [](const StoreExtent& x, const StoreExtent& y) {
                          return x.offset == y.offset && x.size == y.size;
                      });
}

}  // namespace

bool WorthCompacting(const BucketUse& use, CompactionRule rule) {
    if (rule == CompactionRule::kAnyFree) return use.FreeBytes() > 0;
    if (use.fileBytes < kMinCompactedFileBytes) return false;
    if (rule == CompactionRule::kAtRest) return use.FreeBytes() * 8 > use.fileBytes;
    return (use.FreeBytes() - 2 * use.largestRecord) * 4 > use.fileBytes;
}

std::string CompactCopyPath(const std::string& bucketPath) { return bucketPath + ".compact"; }

int CompactStoreAtRest(CBodyStore& store) {
    int compacted = 0;
    for (uint32_t number = 0; number < store.BucketCount(); ++number) {
        CStoreBucket bucket(store, number);
        if (bucket.CompactIf(CompactionRule::kAtRest)) ++compacted;
    }
    return compacted;
}

BucketUse CStoreBucket::Use(int64_t fileBytes) const {
    BucketUse use;
    if (!m_extents) return use;
    const int64_t size = fileBytes >= 0 ? fileBytes : FileSize();
    if (size < 0) return use;
    use.fileBytes = size;
    for (const StoreExtent& extent : *m_extents) use.usedBytes += extent.size;
    for (const StoreKeyRecord& record : m_keys)
        if (record.extent)
            use.largestRecord = std::max<int64_t>(use.largestRecord, record.extent->size);
    return use;
}

bool CStoreBucket::CompactIf(CompactionRule rule, int64_t fileBytes) {
    // Only a file whose header on disk names every range in use: nothing
    // waits for a sync round, nothing failed, nothing is reserved.
    if (!IsLoaded() || !m_lock.Held() || !m_file.IsOpen() || m_readOnly || m_readFailed ||
        m_writeFailed || m_headerWaits || m_reservedSize > 0 ||
        !SameRanges(*m_extents, m_committed))
        return false;
    return WorthCompacting(Use(fileBytes), rule) && Compact();
}

// Lays the records out from byte 32 in the directory's order, then the
// directory, then the header; syncs the copy. The new ranges of the records
// with data, in that order, and the directory's.
bool CStoreBucket::WriteCompactCopy(platform::CFile& copy, std::vector<StoreExtent>* records,
                                    StoreExtent* directory) {
    std::list<StoreKeyRecord> keys;
    std::vector<uint8_t> piece;
    int64_t at = BucketHeader::kHeaderSize;
    for (const StoreKeyRecord& record : m_keys) {
        if (record.key.size() > kMaxStoreKeyLength) continue;  // never stored
        keys.push_back({record.key, std::nullopt});
        if (!record.extent || record.extent->size <= 0) continue;
        const StoreExtent from = *record.extent;
        for (int64_t done = 0; done < from.size;) {
            const size_t n = static_cast<size_t>(std::min<int64_t>(kCopyPiece, from.size - done));
            piece.resize(n);
            if (!ReadAt(from.offset + done, piece.data(), n) ||
                copy.WriteAt(at + done, piece.data(), n) != 0)
                return false;
            done += static_cast<int64_t>(n);
        }
        keys.back().extent = StoreExtent{static_cast<int32_t>(at), from.size};
        records->push_back(*keys.back().extent);
        at += from.size;
    }
    std::vector<uint8_t> encoded;
    EncodeDirectory(keys, &encoded);
    if (at + static_cast<int64_t>(encoded.size()) > kWholeFile ||
        copy.WriteAt(at, encoded.data(), encoded.size()) != 0)
        return false;
    *directory = {static_cast<int32_t>(at), static_cast<int32_t>(encoded.size())};

    uint8_t raw[BucketHeader::kEncodedLength];
    EncodeHeader(static_cast<uint16_t>(m_saveCounter + 1), *directory, raw);
    return copy.WriteAt(0, raw, sizeof raw) == 0 && copy.Sync() == 0;
}

bool CStoreBucket::Compact() {
    platform::IFileSystem& files = platform::FileSystem();
    const std::string copyPath = CompactCopyPath(m_path);
    int error = files.Remove(copyPath);  // a copy left by a process that died
    platform::CFile copy;
    if (error == 0 || error == ENOENT) error = copy.Open(copyPath, platform::OpenMode::kCreateNew);
    std::vector<StoreExtent> records;
    StoreExtent directory;
    if (error == 0 && !WriteCompactCopy(copy, &records, &directory)) error = EIO;
    // From here every byte read from the file before counts as written.
    if (!m_writeLogged) BucketWriteLog().WillWrite(m_path, platform::StampOf(m_file));
    m_writeLogged = true;
    if (error == 0) BucketWriteLog().Writes(m_path, 0, kWholeFile);
    if (error == 0) error = files.Rename(copyPath, m_path);
    if (error != 0) {
        copy.Close();
        files.Remove(copyPath);
        if (!m_readFailed)
            LogError("Unable to compact store file %s: %s", m_path.c_str(),
                     platform::ErrorText(error).c_str());
        return false;
    }
    TakeCompactCopy(copy, records, directory);
    // The rename reaches the disk with the folder. Should that fail, the
    // old file or the new one is there after a power loss, each whole.
    platform::CFile folder;
    error = folder.Open(m_store.Folder(), platform::OpenMode::kFolder);
    if (error == 0) error = folder.Sync();
    if (error != 0)
        LogError("Unable to sync the store folder %s: %s", m_store.Folder().c_str(),
                 platform::ErrorText(error).c_str());
    CountCompaction(m_store.Folder());
    return true;
}

// The bucket goes on with the compact file as its own.
void CStoreBucket::TakeCompactCopy(platform::CFile& copy, const std::vector<StoreExtent>& records,
                                   const StoreExtent& directory) {
    KeptFiles().Forget(m_path);
    m_file.Close();
    m_file = std::move(copy);
    m_wrote = true;
    size_t next = 0;
    for (StoreKeyRecord& record : m_keys) {
        if (record.key.size() > kMaxStoreKeyLength) continue;
        if (record.extent && record.extent->size > 0)
            record.extent = records[next++];
        else
            record.extent.reset();
    }
    std::vector<StoreExtent> extents{{0, static_cast<int32_t>(BucketHeader::kHeaderSize)}};
    extents.insert(extents.end(), records.begin(), records.end());
    extents.push_back(directory);
    m_extents = extents;
    m_committed = std::move(extents);
    m_directoryExtent = directory;
    ++m_saveCounter;
    RemoveBucketPlacesFiles(m_store.Folder(), m_bucketNumber);
}
