// Encoding and bounds-checked decoding of the bucket header and directory
// records. See bucket_format.h.
#include "store/bucket_format.h"

#include <cstring>

#include "platform/le_coding.h"

// The header is 32 bytes; the reserved pair takes 16 of them because it is stored twice.
static_assert(
    BucketHeader::kEncodedLength == 2 + 4 + 2 + 4 + 4 + 4 + 4 + 8,
    "bucket header: version, header size, save counter, directory pair, reserved pair twice");
static_assert(DirectoryRecord::kFixedLength == 2 + 2 + 1 + 4 + 4,
              "directory record: length, reserved, key terminator, offset, size");
static_assert(DirectoryRecord::kMaxEncodedLength <= 0x7FFF,
              "record length fits a signed 16-bit field");

// Little-endian: version at 0, header size at 2, save counter at 6, directory offset and size at 8
// and 12, the reserved pair at 16 and 20 and again at 24 and 28; dst must hold kEncodedLength
// bytes.
void BucketHeader::EncodeTo(uint8_t* dst) const {
    le::EncodeFixed16(dst + 0, version);
    le::EncodeFixed32(dst + 2, headerSize);
    le::EncodeFixed16(dst + 6, saveCounter);
    le::EncodeFixed32(dst + 8, static_cast<uint32_t>(directoryOffset));
    le::EncodeFixed32(dst + 12, static_cast<uint32_t>(directorySize));
    le::EncodeFixed32(dst + 16, static_cast<uint32_t>(reservedOffset));
    le::EncodeFixed32(dst + 20, static_cast<uint32_t>(reservedSize));
    le::EncodeFixed32(dst + 24, static_cast<uint32_t>(reservedOffset));
    le::EncodeFixed32(dst + 28, static_cast<uint32_t>(reservedSize));
}

// Reads fields in order and returns how far it got; later fields keep their old values. With 10
// bytes it reads 8, finds 2 left, and returns kThroughSaveCounter. The second reserved copy is
// never read.
BucketHeader::Fields BucketHeader::DecodeFrom(const uint8_t* src, size_t length) {
    const uint8_t* p = src;
    const uint8_t* end = src + length;
    uint32_t a = 0, b = 0;
    if (!le::GetFixed16(&p, end, &version)) return kNone;
    if (!le::GetFixed32(&p, end, &headerSize)) return kThroughVersion;
    if (!le::GetFixed16(&p, end, &saveCounter)) return kThroughHeaderSize;
    // Each pair is checked whole, so half a pair is never stored.
    if (end - p < 8) return kThroughSaveCounter;
    le::GetFixed32(&p, end, &a);
    le::GetFixed32(&p, end, &b);
    directoryOffset = static_cast<int32_t>(a);
    directorySize = static_cast<int32_t>(b);
    if (end - p < 8) return kThroughDirectory;
    le::GetFixed32(&p, end, &a);
    le::GetFixed32(&p, end, &b);
    reservedOffset = static_cast<int32_t>(a);
    reservedSize = static_cast<int32_t>(b);
    return kThroughReserved;
}

// For key "abc": length 16 (3 + 13), zero, "abc" at 4, NUL at 7, offset at 8, size at 12.
void DirectoryRecord::EncodeTo(uint8_t* dst) const {
    const size_t n = key.size();
    le::EncodeFixed16(dst, static_cast<uint16_t>(n + kFixedLength));
    le::EncodeFixed16(dst + 2, 0);
    std::memcpy(dst + 4, key.data(), n);
    dst[4 + n] = 0;
    le::EncodeFixed32(dst + 5 + n, static_cast<uint32_t>(offset));
    le::EncodeFixed32(dst + 9 + n, static_cast<uint32_t>(size));
}

// Decoding takes this zero length, or any with the top bit set, as the end.
void DirectoryRecord::EncodeEndMarker(uint8_t* dst) { le::EncodeFixed16(dst, 0); }

DirectoryRecord::Decoded DirectoryRecord::DecodeFrom(const uint8_t** p, const uint8_t* end,
                                                     DirectoryRecord* out) {
    const uint8_t* q = *p;
    uint16_t length = 0, reserved = 0;
    if (!le::GetFixed16(&q, end, &length)) return Decoded::kTruncated;
    // The length is used only for this check; the key's end is found by its NUL.
    if (static_cast<int16_t>(length) <= 0) {
        *p = q;
        return Decoded::kEnd;
    }
    if (!le::GetFixed16(&q, end, &reserved)) return Decoded::kTruncated;

    const size_t available = static_cast<size_t>(end - q);
    // The terminator is sought only within kMaxKeyBytesRead bytes.
    const size_t window = available < kMaxKeyBytesRead ? available : kMaxKeyBytesRead;
    const void* zero = std::memchr(q, 0, window);
    if (zero) {
        const size_t keyLength = static_cast<size_t>(static_cast<const uint8_t*>(zero) - q);
        out->key.assign(reinterpret_cast<const char*>(q), keyLength);
        q += keyLength + 1;
    } else if (window == kMaxKeyBytesRead) {
        out->key.assign(reinterpret_cast<const char*>(q), kMaxKeyLength);
        q += kMaxKeyBytesRead;
    } else {
        // Fewer bytes than the window remain and none is NUL, so the key runs past the end.
        return Decoded::kTruncated;
    }

    uint32_t offset = 0, size = 0;
    if (!le::GetFixed32(&q, end, &offset) || !le::GetFixed32(&q, end, &size))
        return Decoded::kTruncated;
    out->offset = static_cast<int32_t>(offset);
    out->size = static_cast<int32_t>(size);
    *p = q;
    return Decoded::kRecord;
}
