// CStoreBucket: opening, loading, resetting and writing one bucket file,
// first-fit allocation of its free space, and the walk over its keys. See
// store_bucket.h and docs/formats-store.md.
#include "store/store_bucket.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/file_system.h"
#include "services/error_log.h"
#include "store/body_store.h"
#include "store/bucket_format.h"
#include "store/bucket_write_log.h"
#include "store/durable_batch.h"
#include "store/kept_directories.h"
#include "store/kept_files.h"

namespace {

// Allocation considers free space from this byte on (the header extent, which
// always sorts first, moves the first candidate back to byte 32).
constexpr int64_t kFirstCandidate = 34;
constexpr size_t kDirectoryBufferStart = 10240;
constexpr size_t kDirectoryBufferStep = 1024;
constexpr size_t kDirectoryBufferSlack = 510;
constexpr int64_t kMaxFileOffset = 0x7FFFFFFF;

// The lines of the two header read failures on the standard error stream.
constexpr int kLineHeaderSizeUnreadable = 1576;
constexpr int kLineSaveCounterUnreadable = 1585;

const char* ModuleFileName() {
    const char* name = __FILE__;
    const char* slash = std::strrchr(name, '/');
    return slash ? slash + 1 : name;
}

// An extent that can lie in a file of this format: inside [0, 2^31).
bool IsSound(int64_t offset, int64_t size) {
    return offset >= 0 && size >= 0 && offset + size <= kMaxFileOffset;
}

bool ByOffsetThenSize(const StoreExtent& a, const StoreExtent& b) {
    return a.offset != b.offset ? a.offset < b.offset : a.size < b.size;
}

bool AnyOverlap(std::vector<StoreExtent> extents) {
    std::sort(extents.begin(), extents.end(), ByOffsetThenSize);
    for (size_t i = 1; i < extents.size(); ++i) {
        if (int64_t{extents[i - 1].offset} + extents[i - 1].size > extents[i].offset) return true;
    }
    return false;
}

// Errors of an open for writing that leave reading possible.
bool IsWriteRefusal(int error) { return error == EROFS || error == EACCES; }

// Opens an existing regular file for reading only (no link followed); 0 or
// the errno value.
int OpenForReading(const std::string& path, platform::CFile* file) {
    if (const int error = file->Open(path, platform::OpenMode::kRead); error != 0) return error;
    platform::FileInfo info;
    int error = file->Describe(&info);
    if (error == 0 && info.kind != platform::FileKind::kRegular) error = EPERM;
    if (error != 0) file->Close();
    return error;
}

// Says once per process which store is only read.
void NoteReadOnlyStore(const std::string& folder, int error) {
    static std::atomic<bool> said{false};
    if (said.exchange(true)) return;
    LogError("The store in %s cannot be written (%s): it is read, and nothing is saved to it",
             folder.c_str(), platform::ErrorText(error).c_str());
}

}  // namespace

CStoreBucket::CStoreBucket(CBodyStore& store, const char* key)
    : CStoreBucket(store, store.BucketOf(key)) {}

CStoreBucket::CStoreBucket(CBodyStore& store, uint32_t bucketNumber)
    : m_store(store),
      m_path(store.BucketPath(bucketNumber)),
      m_lock(store.Mutex()),
      m_bucketNumber(bucketNumber) {
    if (!m_lock.Held()) {
        LogError("Store lock unavailable: %s", m_path.c_str());
        m_loadStatus = kStatusNoFile;
        return;
    }
    if (TakeWaitingState()) return;
    OpenFile();
    Load();
}

CStoreBucket::~CStoreBucket() {
    if (m_headerWaits && LeaveWaitingState()) return;
    CloseFile();
}

// The state a bucket of this file left in this thread's batch, with its
// header still to write: the file is as that bucket left it.
bool CStoreBucket::TakeWaitingState() {
    CDurableBatch* batch = CDurableBatch::OpenFor(m_store);
    WaitingBucket state;
    if (!batch || !batch->Take(m_bucketNumber, &state)) return false;
    m_file = std::move(state.file);
    Adopt(std::move(state.directory));
    m_committed = std::move(state.committed);
    m_loadedStamp = state.loadedStamp;
    m_loadedSaveCounter = state.loadedSaveCounter;
    m_writeLogged = state.writeLogged;
    m_writeFailed = state.writeFailed;
    m_wrote = true;
    m_headerWaits = true;
    return true;
}

// Hands the file and its state to the batch, whose sync round writes the
// header. False while the batch commits (the header could not be written:
// the state is given up and the file keeps the header it has).
bool CStoreBucket::LeaveWaitingState() {
    CDurableBatch* batch = CDurableBatch::OpenFor(m_store);
    if (!batch || !batch->KeepsHeadersBack() || !m_extents || !m_file.IsOpen()) return false;
    WaitingBucket state;
    state.file = std::move(m_file);
    state.directory = {std::move(m_keys), std::move(*m_extents), m_directoryExtent,
                       m_reservedOffset,  m_reservedSize,        m_saveCounter};
    state.committed = std::move(m_committed);
    state.loadedStamp = m_loadedStamp;
    state.loadedSaveCounter = m_loadedSaveCounter;
    state.writeLogged = m_writeLogged;
    state.writeFailed = m_writeFailed;
    batch->Leave(m_bucketNumber, std::move(state));
    return true;
}

// Opens the file for reading and updating, creating it (mode 0600) when
// missing; a link or anything but a regular file is refused, so that a link
// planted in the data folder never makes the store write elsewhere. A file
// this bucket could not open is not tried again: the bucket stays one whose
// file cannot be opened.
bool CStoreBucket::OpenFile() {
    if (m_file.IsOpen()) return true;
    if (!m_lock.Held() || m_openError != 0) return false;
    platform::FileStamp stamp;
    if (KeptFiles().Take(m_path, &m_file, &stamp)) {
        m_takenStamp = stamp;
        return true;
    }
    m_openError = platform::OpenPrivateFile(m_path, &m_file);
    if (IsWriteRefusal(m_openError)) {
        // A store the user may only read (a read-only mount, a folder
        // without write permission) is read as it is; nothing is written.
        const int readError = OpenForReading(m_path, &m_file);
        if (readError == 0 || readError == ENOENT) {
            m_readOnly = true;
            NoteReadOnlyStore(m_store.Folder(), m_openError);
            if (readError == 0) m_openError = 0;
            return readError == 0;  // a missing file is an empty bucket, not tried again
        }
    }
    if (m_openError != 0) {
        LogError("Unable to open store file %s: %s", m_path.c_str(),
                 platform::ErrorText(m_openError).c_str());
    }
    return m_openError == 0;
}

// A file this bucket only read is kept open for the next bucket of it (one
// opened for reading only is not: a later bucket may write).
void CStoreBucket::CloseFile() {
    if (!m_file.IsOpen()) return;
    if (m_writeLogged) {
        BucketWriteLog().Left(m_path, {platform::StampOf(m_file), m_saveCounter});
        m_writeLogged = false;
    }
    if (!m_wrote && !m_readFailed && !m_readOnly)
        KeptFiles().Keep(m_path, std::move(m_file));
    else
        m_file.Close();
}

bool CStoreBucket::WriteAt(int64_t offset, const void* data, size_t size) {
    if (!m_file.IsOpen() || offset < 0 || m_readOnly) return false;
    if (!m_writeLogged) BucketWriteLog().WillWrite(m_path, platform::StampOf(m_file));
    m_writeLogged = true;
    BucketWriteLog().Writes(m_path, offset, static_cast<int64_t>(size));
    m_wrote = true;
    if (m_file.WriteAt(offset, data, size) == 0) return true;
    m_writeFailed = true;
    return false;
}

void CStoreBucket::NoteReadFailure(const std::string& reason) {
    if (!m_readFailed) LogError("Unable to read store file %s: %s", m_path.c_str(), reason.c_str());
    m_readFailed = true;
}

int64_t CStoreBucket::ReadSize() {
    if (!m_wrote && m_loadedStamp.size >= 0) return m_loadedStamp.size;
    const int64_t size = FileSize();
    if (size < 0 && m_file.IsOpen()) NoteReadFailure("its length cannot be had");
    return size;
}

size_t CStoreBucket::ReadUpTo(int64_t offset, void* data, size_t size) {
    size_t got = 0;
    if (const int error = m_file.ReadAt(offset, data, size, &got); error != 0) {
        NoteReadFailure(platform::ErrorText(error));
        return got;
    }
    if (got < size && static_cast<int64_t>(got) < ReadSize() - offset)
        NoteReadFailure("it gave fewer bytes than it holds");
    return got;
}

bool CStoreBucket::ReadAt(int64_t offset, void* data, size_t size) {
    return ReadUpTo(offset, data, size) == size && !m_readFailed;
}

int64_t CStoreBucket::FileSize() const {
    platform::FileInfo info;
    return m_file.Describe(&info) == 0 ? info.size : -1;
}

void CStoreBucket::Load() {
    CKeptDirectories::RawHeader raw{};
    // The store mutex is held, so the file is as the kept file's check found
    // it: its stamp need not be asked again.
    const platform::FileStamp stamp = m_takenStamp ? *m_takenStamp : platform::StampOf(m_file);
    m_loadedStamp = stamp;
    if (m_file.IsOpen() && stamp.size < 0) NoteReadFailure("it cannot be described");
    const size_t got = m_readFailed || !m_file.IsOpen() ? 0 : ReadUpTo(0, raw.data(), raw.size());
    if (m_readFailed) {
        m_loadStatus = kStatusReadFailed;
        return;
    }
    const bool wholeHeader = got == raw.size();
    if (wholeHeader && TakeKeptDirectory(stamp, raw)) {
        NoteLoadedState();
        return;
    }
    LoadFile(raw.data(), got);
    m_loadedStamp = m_wrote ? platform::StampOf(m_file) : stamp;
    m_loadedSaveCounter = m_saveCounter;
    NoteLoadedState();
    if (wholeHeader && !m_wrote && m_loadStatus == kStatusOk) {
        LoadedDirectory loaded{m_keys,           *m_extents,     m_directoryExtent,
                               m_reservedOffset, m_reservedSize, m_saveCounter};
        KeptDirectories().Keep(m_path, stamp, raw, loaded);
    }
}

// What was read from the file before a write of this process stays usable
// while the write does not touch it (store/bucket_write_log.h).
void CStoreBucket::NoteLoadedState() {
    if (m_loadedStamp.size < 0) return;
    if (m_writeLogged) {
        BucketWriteLog().Left(m_path, {m_loadedStamp, m_loadedSaveCounter});
        m_writeLogged = false;
    }
    BucketWriteLog().Loaded(m_path, {m_loadedStamp, m_loadedSaveCounter});
}

// The directory kept from a load of the file in exactly this state, if any.
bool CStoreBucket::TakeKeptDirectory(const platform::FileStamp& stamp,
                                     const CKeptDirectories::RawHeader& header) {
    LoadedDirectory loaded;
    if (!KeptDirectories().Find(m_path, stamp, header, &loaded)) return false;
    m_committed = loaded.extents;
    Adopt(std::move(loaded));
    m_loadedStamp = stamp;
    m_loadedSaveCounter = m_saveCounter;
    return true;
}

void CStoreBucket::Adopt(LoadedDirectory&& loaded) {
    m_keys = std::move(loaded.keys);
    m_extents = std::move(loaded.extents);
    m_directoryExtent = loaded.directory;
    m_reservedOffset = loaded.reservedOffset;
    m_reservedSize = loaded.reservedSize;
    m_saveCounter = loaded.saveCounter;
    m_loadStatus = kStatusOk;
}

// Decodes the header's got bytes in raw, then reads the directory.
void CStoreBucket::LoadFile(const uint8_t* raw, size_t got) {
    BucketHeader header;
    const BucketHeader::Fields fields =
        m_file.IsOpen() ? header.DecodeFrom(raw, got) : BucketHeader::kNone;
    m_loadedWithoutDirectory = m_file.IsOpen() && fields < BucketHeader::kThroughDirectory;
    if (fields == BucketHeader::kNone && m_readOnly) {  // read as empty, never written
        m_extents = std::vector<StoreExtent>{{0, static_cast<int32_t>(BucketHeader::kHeaderSize)}};
        m_loadStatus = kStatusOk;
        return;
    }
    if (fields == BucketHeader::kNone) {  // missing or empty: initialise it
        m_loadStatus = Reset();
        return;
    }
    if (header.version != BucketHeader::kVersion) {
        m_loadStatus = kStatusWrongVersion;
        return;
    }
    if (fields < BucketHeader::kThroughHeaderSize) {
        std::fprintf(stderr, "IO err at line %d file %s\n", kLineHeaderSizeUnreadable,
                     ModuleFileName());
    }
    if (fields < BucketHeader::kThroughSaveCounter) {
        std::fprintf(stderr, "IO err at line %d file %s\n", kLineSaveCounterUnreadable,
                     ModuleFileName());
    }

    // Build everything aside and keep it only if the whole file is sound.
    m_loadStatus = kStatusDamaged;
    if (header.headerSize < BucketHeader::kHeaderSize || header.headerSize > kMaxFileOffset) return;
    std::vector<StoreExtent> extents{{0, static_cast<int32_t>(header.headerSize)}};
    // Every header written names a directory (at least its end marker): one
    // that names none has lost it, and would hide every key of the file. (A
    // header cut before its directory fields reads as an empty bucket.)
    const bool namesDirectory = header.directorySize > 0;
    if (!namesDirectory && fields >= BucketHeader::kThroughDirectory) return;
    std::optional<StoreExtent> directory;
    if (namesDirectory) {
        if (!IsSound(header.directoryOffset, header.directorySize)) return;
        directory = StoreExtent{header.directoryOffset, header.directorySize};
        extents.push_back(*directory);
    }
    if (header.reservedSize > 0) {
        if (!IsSound(header.reservedOffset, header.reservedSize)) return;
        extents.push_back({header.reservedOffset, header.reservedSize});
    }
    std::list<StoreKeyRecord> keys;
    if (directory && directory->offset > 0 && !LoadDirectory(*directory, &keys, &extents)) {
        if (m_readFailed) m_loadStatus = kStatusReadFailed;
        return;
    }
    if (AnyOverlap(extents)) return;

    m_keys = std::move(keys);
    m_committed = extents;
    m_extents = std::move(extents);
    m_directoryExtent = directory;
    m_reservedOffset = header.reservedOffset;
    m_reservedSize = header.reservedSize;
    m_saveCounter = header.saveCounter;
    m_loadStatus = kStatusOk;
}

// Reads the directory blob whole and decodes it; false when it does not lie
// inside the file, ends without its end marker, or names an unsound extent.
bool CStoreBucket::LoadDirectory(const StoreExtent& directory, std::list<StoreKeyRecord>* keys,
                                 std::vector<StoreExtent>* extents) {
    const int64_t fileSize = ReadSize();
    if (fileSize < 0 || int64_t{directory.offset} + directory.size > fileSize) return false;
    std::vector<uint8_t> blob(static_cast<size_t>(directory.size));
    if (!ReadAt(directory.offset, blob.data(), blob.size())) return false;
    const uint8_t* p = blob.data();
    const uint8_t* end = p + blob.size();
    for (;;) {
        DirectoryRecord record;
        switch (DirectoryRecord::DecodeFrom(&p, end, &record)) {
            case DirectoryRecord::Decoded::kEnd:
                return true;
            case DirectoryRecord::Decoded::kTruncated:
                return false;
            case DirectoryRecord::Decoded::kRecord:
                break;
        }
        StoreKeyRecord key{std::move(record.key), std::nullopt};
        if (record.size > 0) {
            if (!IsSound(record.offset, record.size)) return false;
            key.extent = StoreExtent{record.offset, record.size};
            extents->push_back(*key.extent);
        }
        keys->push_back(std::move(key));
    }
}

// Initialises the bucket: header extent only, fresh reserved pair and save
// counter, then the directory (of the keys in memory) and the header.
uint32_t CStoreBucket::Reset() {
    if (!m_file.IsOpen()) return kStatusNoFile;
    if (m_readFailed) return kStatusReadFailed;
    m_extents = std::vector<StoreExtent>{{0, static_cast<int32_t>(BucketHeader::kHeaderSize)}};
    m_committed.clear();  // the file's old contents are given up
    m_directoryExtent.reset();
    m_reservedOffset = BucketHeader::kFreshReservedOffset;
    m_reservedSize = 0;
    m_saveCounter = BucketHeader::kFreshSaveCounter;
    for (StoreKeyRecord& record : m_keys) record.extent.reset();  // their ranges are gone
    // The header goes at once, even in a batch: a file is never left
    // without one, whatever ends the batch.
    if (!WriteDirectory() || !WriteHeaderNow()) {
        m_extents.reset();
        return kStatusWriteFailed;
    }
    return kStatusOk;
}

uint32_t CStoreBucket::StartAfresh() {
    if (!OpenFile()) return kStatusNoFile;
    if (m_readFailed) return kStatusReadFailed;
    m_keys.clear();
    m_loadStatus = Reset();
    return m_loadStatus;
}

bool CStoreBucket::Save() {
    if (!IsLoaded() || m_readFailed || !OpenFile()) return false;
    return WriteDirectory() && WriteHeader();
}

void CStoreBucket::EncodeDirectory(const std::list<StoreKeyRecord>& keys,
                                   std::vector<uint8_t>* out) {
    std::vector<uint8_t>& buffer = *out;
    buffer.assign(kDirectoryBufferStart, 0);
    size_t used = 0;
    static_assert(kDirectoryBufferSlack >=
                      DirectoryRecord::kMaxEncodedLength + DirectoryRecord::kEndMarkerLength,
                  "the slack always holds one more record and the end marker");
    for (const StoreKeyRecord& key : keys) {
        if (key.key.size() > kMaxStoreKeyLength) continue;  // added by a read; never stored
        if (buffer.size() - used < kDirectoryBufferSlack)
            buffer.resize(buffer.size() + kDirectoryBufferStep);
        DirectoryRecord record;
        record.key = key.key;
        if (key.extent) {
            record.offset = key.extent->offset;
            record.size = key.extent->size;
        }
        record.EncodeTo(buffer.data() + used);
        used += record.EncodedLength();
    }
    DirectoryRecord::EncodeEndMarker(buffer.data() + used);
    used += DirectoryRecord::kEndMarkerLength;
    buffer.resize(used);
}

bool CStoreBucket::WriteDirectory() {
    std::vector<uint8_t> buffer;
    EncodeDirectory(m_keys, &buffer);
    const size_t used = buffer.size();
    if (used > static_cast<size_t>(kMaxFileOffset)) {
        m_writeFailed = true;
        return false;
    }

    if (m_directoryExtent) ReleaseExtent(*m_directoryExtent);
    m_directoryExtent.reset();
    const int32_t offset = Allocate(buffer.data(), static_cast<int32_t>(used));
    if (offset < 0) return false;
    m_directoryExtent = StoreExtent{offset, static_cast<int32_t>(used)};
    return true;
}

bool CStoreBucket::WriteHeader() {
    if (const CDurableBatch* batch = CDurableBatch::OpenFor(m_store);
        batch && batch->KeepsHeadersBack()) {
        m_headerWaits = true;
        return true;
    }
    return WriteHeaderNow();
}

// A header never names what a failed write of the batch left half done.
bool CStoreBucket::WriteWaitingHeader() {
    if (!m_headerWaits) return true;
    return !m_writeFailed && WriteHeaderNow();
}

bool CStoreBucket::SyncFile() {
    if (const int error = m_file.Sync(); error != 0) {
        LogError("Unable to sync store file %s: %s", m_path.c_str(),
                 platform::ErrorText(error).c_str());
        return false;
    }
    return true;
}

void CStoreBucket::EncodeHeader(uint16_t saveCounter, const std::optional<StoreExtent>& directory,
                                uint8_t* raw) const {
    BucketHeader header;
    header.saveCounter = saveCounter;
    if (directory) {
        header.directoryOffset = directory->offset;
        header.directorySize = directory->size;
    }
    header.reservedOffset = m_reservedOffset;
    header.reservedSize = m_reservedSize;
    header.EncodeTo(raw);
}

// The bytes the header will name reach the disk before it, and the header
// before the write counts as done.
bool CStoreBucket::WriteHeaderNow() {
    if (!SyncFile()) return false;
    uint8_t raw[BucketHeader::kEncodedLength];
    EncodeHeader(++m_saveCounter, m_directoryExtent, raw);
    if (!WriteAt(0, raw, sizeof raw) || !SyncFile()) return false;
    m_headerWaits = false;
    m_committed = *m_extents;
    CompactIf(CompactionRule::kAfterWrite, GiveBackFreeTail());
    return true;
}

// The free bytes after the last range in use go back to the file system once
// the header that reached the file no longer names them. Allocation never
// looks at the file's length (a range that fits no gap goes right after the
// last range in use), so the ranges written are those of a file that kept
// its tail; the file only stops carrying old copies of records at its end.
// A cut that fails leaves the tail, as before.
int64_t CStoreBucket::GiveBackFreeTail() {
    int64_t end = 0;
    for (const StoreExtent& extent : *m_extents)
        end = std::max(end, int64_t{extent.offset} + extent.size);
    const int64_t size = FileSize();
    if (size > end && m_file.Truncate(end) == 0) return end;
    return size;
}

int32_t CStoreBucket::Allocate(const void* data, int32_t size) {
    if (!m_extents || size < 0) return -1;
    // Ranges the header on disk still refers to stay untouched until the
    // next header is written, so that a write cut short at any point leaves
    // the file as the last header describes it. The two lists never overlap
    // (new ranges avoid the committed ones); a range in both is seen twice.
    std::vector<StoreExtent> used = *m_extents;
    used.insert(used.end(), m_committed.begin(), m_committed.end());
    std::sort(used.begin(), used.end(), ByOffsetThenSize);
    int64_t candidate = kFirstCandidate;
    for (const StoreExtent& extent : used) {
        if (int64_t{extent.offset} - candidate >= size) break;
        candidate = int64_t{extent.offset} + extent.size;
    }
    if (!IsSound(candidate, size)) {
        m_writeFailed = true;
        return -1;
    }
    if (!WriteAt(candidate, data, static_cast<size_t>(size))) return -1;
    m_extents->push_back({static_cast<int32_t>(candidate), size});
    return static_cast<int32_t>(candidate);
}

void CStoreBucket::ReleaseExtent(const StoreExtent& extent) {
    if (!m_extents) return;
    auto it = std::find_if(m_extents->begin(), m_extents->end(), [&](const StoreExtent& e) {
        return e.offset == extent.offset && e.size == extent.size;
    });
    if (it != m_extents->end()) m_extents->erase(it);
}

StoreKeyRecord* CStoreBucket::FindKey(const char* key) {
    for (StoreKeyRecord& record : m_keys) {
        if (record.key == key) return &record;
    }
    return nullptr;
}

StoreKeyRecord& CStoreBucket::FindOrAddKey(const char* key) {
    if (StoreKeyRecord* found = FindKey(key)) return *found;
    m_keys.push_back(StoreKeyRecord{key, std::nullopt});
    return m_keys.back();
}

void CStoreBucket::RemoveKey(const char* key) {
    auto it = std::find_if(m_keys.begin(), m_keys.end(),
                           [key](const StoreKeyRecord& record) { return record.key == key; });
    if (it != m_keys.end()) m_keys.erase(it);
}

uint32_t CStoreBucket::WriteEntry(const char* key, const void* data, uint32_t size) {
    if (!key || std::strlen(key) > kMaxStoreKeyLength) return kStatusKeyTooLong;
    if (size > static_cast<uint32_t>(kMaxFileOffset) || (size > 0 && !data))
        return kStatusWriteFailed;
    OpenFile();
    StoreKeyRecord& record = FindOrAddKey(key);
    if (m_readFailed) return kStatusReadFailed;
    if (!IsLoaded()) {
        LogError("Corrupt/unreadable store %s", m_path.c_str());
        const uint32_t status = Reset();
        if (!StatusSucceeded(status)) return status;
    }
    const int32_t bytes = static_cast<int32_t>(size);
    // Always to a new range: the old one stays as it is until the header
    // that no longer refers to it is written.
    if (record.extent) ReleaseExtent(*record.extent);
    record.extent.reset();
    if (bytes > 0) {
        const int32_t offset = Allocate(data, bytes);
        if (offset < 0) return kStatusWriteFailed;
        record.extent = StoreExtent{offset, bytes};
    }
    if (!WriteDirectory() || !WriteHeader()) return kStatusWriteFailed;
    return kStatusEntryWritten;
}

int32_t CStoreBucket::DirectoryBytesHidden() {
    if (!IsLoaded() || !m_directoryExtent || m_directoryExtent->offset <= 0) return 0;
    StoreKeyRecord directory{std::string(), m_directoryExtent};
    std::string blob;
    if (!ReadKeyRecord(directory, &blob)) return 0;
    const auto* p = reinterpret_cast<const uint8_t*>(blob.data());
    const uint8_t* const end = p + blob.size();
    DirectoryRecord record;
    while (DirectoryRecord::DecodeFrom(&p, end, &record) == DirectoryRecord::Decoded::kRecord) {
    }
    return static_cast<int32_t>(end - p);
}

bool CStoreBucket::ReadEntry(const char* key, std::string* data) {
    return ReadKeyRecord(FindOrAddKey(key ? key : ""), data, 0);
}

bool CStoreBucket::ReadKeyRecordAt(const StoreKeyRecord& record, uint32_t offset, uint8_t* data,
                                   size_t size) {
    if (!OpenFile() || !record.extent || record.extent->size < 0) return false;
    const StoreExtent extent = *record.extent;
    if (offset > static_cast<uint32_t>(extent.size) ||
        size > static_cast<uint32_t>(extent.size) - offset)
        return false;
    if (size == 0) return true;
    // A range past the end of the file (a damaged or cut file) is a short read.
    const int64_t at = int64_t{extent.offset} + offset;
    if (extent.offset < 0 || at + static_cast<int64_t>(size) > ReadSize()) return false;
    return ReadAt(at, data, size);
}

bool CStoreBucket::LiesInFile(const StoreKeyRecord& record) {
    if (!record.extent) return true;
    if (!OpenFile() || record.extent->offset < 0 || record.extent->size < 0) return false;
    return int64_t{record.extent->offset} + record.extent->size <= ReadSize();
}

bool CStoreBucket::ReadKeyRecord(const StoreKeyRecord& record, std::string* data, uint32_t limit) {
    data->clear();
    if (!record.extent || record.extent->size < 0) return false;
    uint32_t bytes = static_cast<uint32_t>(record.extent->size);
    if (limit != 0 && limit < bytes) bytes = limit;
    // A size read from the file never drives an allocation before the file
    // is known to hold that many bytes there.
    if (!OpenFile() || int64_t{record.extent->offset} + bytes > ReadSize()) return false;
    data->resize(bytes);
    if (!ReadKeyRecordAt(record, 0, reinterpret_cast<uint8_t*>(data->data()), bytes)) {
        data->clear();
        return false;
    }
    return true;
}

int32_t CStoreBucket::Enumerate(EntryCallback callback, void* context, int32_t from, int32_t to,
                                int32_t phase) {
    int32_t result = 0;
    std::vector<std::string> removed;
    // Only the records present now are walked: keys a callback adds (by reading
    // an absent sibling) are not visited in this pass.
    const size_t present = m_keys.size();
    auto it = m_keys.begin();
    for (size_t ordinal = 0; ordinal < present && it != m_keys.end(); ++ordinal, ++it) {
        const int64_t place = static_cast<int64_t>(ordinal);
        if (place < from || place >= to || it->key.empty()) continue;
        EntryCursor cursor;
        cursor.bucketNumber = m_bucketNumber;
        cursor.ordinal = static_cast<int32_t>(ordinal);
        cursor.maskNumber = -1;
        cursor.phase = phase;
        cursor.bucket = this;
        cursor.keyRecord = &*it;
        result = callback(context, cursor, it->key.c_str());
        if (result == kEnumStop) break;
        if (result == kEnumDelete) removed.push_back(it->key);
    }
    for (const std::string& key : removed) RemoveKey(key.c_str());
    if (!removed.empty()) Save();
    return result;
}
