// Compaction of a bucket file. Records are never written over the ranges
// the header on disk names, so every save of a record leaves its old range
// free, and a file carries the gaps of older copies between its records.
// When those free ranges are worth it, the bucket writes a compact copy of
// the file beside it ("<bucket file>.compact": the header, every record
// laid out tightly from byte 32 in the directory's order, then the
// directory; the same format, the save counter one higher), syncs it,
// renames it over the bucket file and syncs the folder. All of it under the
// store mutex that the bucket holds, as every write. A power loss at any
// point leaves the old file or the new one, each whole: the copy is made
// and synced under another name, and the rename swaps the two at once.
//
// The file is then another file (another inode, times and save counter), so
// what was kept of the old one is stale: the kept directory and open file,
// the places files of its words records (removed as well), the words
// records that searches or this process's writes kept (the bucket write log
// counts the whole file as written).
//
// When (CompactionRule):
//   kAfterWrite  after every header written: when the free ranges, less
//                room for two more copies of the largest record (where a
//                growing record's next saves go anyway), exceed a quarter
//                of the file. Never again and again for the same record.
//   kAtRest      at the end of an import: when the free ranges exceed an
//                eighth of the file.
// Files shorter than kMinCompactedFileBytes are left as they are by both.
//   kAnyFree     whenever any byte is free, whatever the file's length (for
//                a caller that wants the file tight now, and the tests).
#pragma once

#include <cstdint>
#include <string>

struct BucketUse {
    int64_t fileBytes = 0;      // the file's length
    int64_t usedBytes = 0;      // header, directory and records
    int64_t largestRecord = 0;  // the largest record's bytes
    int64_t FreeBytes() const { return fileBytes - usedBytes; }
};

enum class CompactionRule { kAfterWrite, kAtRest, kAnyFree };

inline constexpr int64_t kMinCompactedFileBytes = 64 * 1024;

// Whether rule compacts a file used as use says.
bool WorthCompacting(const BucketUse& use, CompactionRule rule);

// The name of the compact copy being made beside a bucket file.
std::string CompactCopyPath(const std::string& bucketPath);

class CBodyStore;

// Compacts, by kAtRest, every bucket file of store that it holds worth it;
// how many were compacted.
int CompactStoreAtRest(CBodyStore& store);
