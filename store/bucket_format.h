// The two records of a bucket file, as small classes that turn themselves into
// bytes and back through platform/le_coding.h: the 32-byte header at offset 0
// and a directory record. docs/formats-store.md shows the layout byte by byte.
// Decoders take a byte view and never read past its end.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

// The header at the start of every bucket file. Fields that a short file does
// not hold keep the values of a newly initialised file.
struct BucketHeader {
    static constexpr size_t kEncodedLength = 32;
    static constexpr uint16_t kVersion = 1;
    static constexpr uint32_t kHeaderSize = 32;
    static constexpr uint16_t kFreshSaveCounter = 17;
    static constexpr int32_t kFreshReservedOffset = 255;

    // How far DecodeFrom got: every field up to and including the one named.
    enum Fields {
        kNone = 0,
        kThroughVersion,
        kThroughHeaderSize,
        kThroughSaveCounter,
        kThroughDirectory,
        kThroughReserved
    };

    uint16_t version = kVersion;
    uint32_t headerSize = kHeaderSize;
    uint16_t saveCounter = kFreshSaveCounter;
    int32_t directoryOffset = 0;
    int32_t directorySize = 0;
    int32_t reservedOffset = kFreshReservedOffset;
    int32_t reservedSize = 0;

    // Writes kEncodedLength bytes: the fields, then the reserved pair again.
    void EncodeTo(uint8_t* dst) const;
    // Decodes the leading fields that lie wholly within [src, src + length);
    // bytes 24 to 31 are never read.
    Fields DecodeFrom(const uint8_t* src, size_t length);
};

// One directory record: record length (key length + 13), two reserved zero
// bytes, the key and its terminating zero, entry offset, entry size. The
// directory ends with a record length of 0 (kEndMarkerLength bytes).
struct DirectoryRecord {
    static constexpr size_t kFixedLength = 13;
    static constexpr size_t kMaxKeyLength = 255;
    static constexpr size_t kMaxKeyBytesRead = kMaxKeyLength + 1;
    static constexpr size_t kEndMarkerLength = 2;
    static constexpr size_t kMaxEncodedLength = kMaxKeyLength + kFixedLength;

    enum class Decoded { kRecord, kEnd, kTruncated };

    std::string key;
    int32_t offset = 0;  // 0 when the entry has no data
    int32_t size = 0;    // 0 when the entry has no data

    size_t EncodedLength() const { return key.size() + kFixedLength; }
    // REQUIRES: key.size() <= kMaxKeyLength. Writes EncodedLength() bytes.
    void EncodeTo(uint8_t* dst) const;
    static void EncodeEndMarker(uint8_t* dst);
    // Reads one record from *p and advances it. A record length of 0 or less
    // gives kEnd. A key without a zero byte among its first 256 bytes is cut to
    // 255 bytes and the record goes on after those 256 bytes. kTruncated when
    // the view ends inside the record.
    static Decoded DecodeFrom(const uint8_t** p, const uint8_t* end, DirectoryRecord* out);
};
