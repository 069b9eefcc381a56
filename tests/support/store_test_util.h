// Helpers for the store tests: whole-file bytes, an independent reader of the
// bucket file layout (so tests check the bytes, not the store's own decoder),
// and a scoped environment variable.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "platform/le_coding.h"

inline std::vector<uint8_t> ReadFileBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in),
                                std::istreambuf_iterator<char>());
}

inline void WriteFileBytes(const std::string& path, const std::vector<uint8_t>& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
}

inline std::vector<uint8_t> Bytes(const std::string& text) { return {text.begin(), text.end()}; }

inline std::string Text(const uint8_t* data, uint32_t size) {
    return data ? std::string(reinterpret_cast<const char*>(data), size) : std::string();
}

// What a bucket file says, read with plain little-endian decoding.
struct ParsedRecord {
    std::string key;
    int32_t offset = 0;
    int32_t size = 0;
    size_t offsetFieldAt = 0;  // file position of the record's entry offset
};

struct ParsedBucket {
    uint16_t version = 0;
    uint32_t headerSize = 0;
    uint16_t saveCounter = 0;
    int32_t directoryOffset = 0;
    int32_t directorySize = 0;
    int32_t reservedOffset = 0;
    int32_t reservedSize = 0;
    std::vector<ParsedRecord> records;
};

// For well-formed files only (tests parse what the store wrote).
inline std::optional<ParsedBucket> ParseBucket(const std::vector<uint8_t>& b) {
    if (b.size() < 32) return std::nullopt;
    ParsedBucket p;
    p.version = le::DecodeFixed16(&b[0]);
    p.headerSize = le::DecodeFixed32(&b[2]);
    p.saveCounter = le::DecodeFixed16(&b[6]);
    p.directoryOffset = le::DecodeSigned32(&b[8]);
    p.directorySize = le::DecodeSigned32(&b[12]);
    p.reservedOffset = le::DecodeSigned32(&b[16]);
    p.reservedSize = le::DecodeSigned32(&b[20]);
    size_t at = static_cast<size_t>(p.directoryOffset);
    const size_t end = at + static_cast<size_t>(p.directorySize);
    if (p.directorySize <= 0 || end > b.size()) return p;
    while (at + 2 <= end) {
        const auto length = static_cast<int16_t>(le::DecodeFixed16(&b[at]));
        if (length <= 0) break;
        ParsedRecord r;
        size_t k = at + 4;
        while (k < end && b[k] != 0) r.key += static_cast<char>(b[k++]);
        r.offsetFieldAt = k + 1;
        if (r.offsetFieldAt + 8 > end) return std::nullopt;
        r.offset = le::DecodeSigned32(&b[r.offsetFieldAt]);
        r.size = le::DecodeSigned32(&b[r.offsetFieldAt + 4]);
        p.records.push_back(r);
        at = r.offsetFieldAt + 8;
    }
    return p;
}

inline const ParsedRecord* FindRecord(const ParsedBucket& bucket, const std::string& key) {
    for (const ParsedRecord& r : bucket.records) {
        if (r.key == key) return &r;
    }
    return nullptr;
}

// Sets (or with nullptr unsets) an environment variable for one scope.
class ScopedEnv {
  public:
    ScopedEnv(const char* name, const char* value) : m_name(name) {
        if (const char* old = std::getenv(name)) m_old = old;
        if (value) {
            setenv(name, value, 1);
        } else {
            unsetenv(name);
        }
    }
    ~ScopedEnv() {
        if (m_old) {
            setenv(m_name.c_str(), m_old->c_str(), 1);
        } else {
            unsetenv(m_name.c_str());
        }
    }
    ScopedEnv(const ScopedEnv&) = delete;
    ScopedEnv& operator=(const ScopedEnv&) = delete;

  private:
    std::string m_name;
    std::optional<std::string> m_old;
};
