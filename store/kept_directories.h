// CKeptDirectories: the directories of bucket files as a load found them,
// kept across the buckets a process opens, so that a bucket whose file is in
// the same state again takes its directory from memory instead of reading and
// decoding it afresh. The state is the file's stamp (which file, its length,
// modification and change times) and the whole 32-byte header, read afresh at
// every open: every write of the store changes the header's save counter and
// the file's times, and a file removed, cut short or replaced by another has
// another stamp. Only directories loaded whole from a sound file, with no write
// by the loading bucket, are kept.
//
// Called with the store mutex held (by the bucket being opened); its own lock
// makes it safe from any thread as well.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <list>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "platform/file_system.h"
#include "store/bucket_format.h"
#include "store/kept_by_name.h"
#include "store/store_bucket.h"

// What a bucket holds after loading a sound file.
struct LoadedDirectory {
    std::list<StoreKeyRecord> keys;
    std::vector<StoreExtent> extents;
    std::optional<StoreExtent> directory;
    int32_t reservedOffset = 0;
    int32_t reservedSize = 0;
    uint16_t saveCounter = 0;
};

class CKeptDirectories {
  public:
    using RawHeader = std::array<uint8_t, BucketHeader::kEncodedLength>;
    // Past this many files the least recently used is dropped.
    static constexpr size_t kMaxFiles = 4096;

    // Copies the kept directory of the file at path into *loaded when the
    // file was kept in exactly this state; false otherwise.
    bool Find(const std::string& path, const platform::FileStamp& stamp, const RawHeader& header,
              LoadedDirectory* loaded);
    void Keep(const std::string& path, const platform::FileStamp& stamp, const RawHeader& header,
              const LoadedDirectory& loaded);
    void Clear();
    // How many directories were taken from memory so far.
    uint64_t Hits() const;

  private:
    struct Kept {
        platform::FileStamp stamp;
        RawHeader header{};
        LoadedDirectory loaded;
    };

    mutable std::mutex m_lock;
    CKeptByName<Kept> m_kept{kMaxFiles};  // by bucket path, one unit each
    uint64_t m_hits = 0;
};

// The kept directories of this process.
CKeptDirectories& KeptDirectories();
