// Damaged bucket files (outside input): files cut at every length, random
// bytes, and hand-made faults. Loading must never crash or read outside its
// buffers (run under the sanitizers); afterwards reads either fail cleanly or
// give the entry's true bytes, and a write works.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <map>
#include <random>

#include "store/body_store.h"
#include "store/store_bucket.h"
#include "support/store_test_util.h"
#include "support/temp_dir.h"

namespace {

// Checks one bucket file in a fresh store: every key that reads gives the
// bytes `known` holds for it; then a write succeeds and reads back through a
// new bucket object. Returns whether the bucket loaded.
bool CheckDamagedFile(const std::vector<uint8_t>& bytes,
                      const std::map<std::string, std::string>& known) {
    TempDir dir;
    CBodyStore store(dir.path(), ".bds", 1);
    WriteFileBytes(dir / "0.bds", bytes);
    bool loaded = false;
    testing::internal::CaptureStderr();  // the "IO err" lines of short headers
    {
        CStoreBucket bucket(store, 0u);
        loaded = bucket.IsLoaded();
        EXPECT_TRUE(loaded || bucket.Keys().empty());
        std::vector<std::string> keys;
        for (const StoreKeyRecord& record : bucket.Keys()) keys.push_back(record.key);
        for (const std::string& key : keys) {
            std::string data;
            if (bucket.ReadEntry(key.c_str(), &data)) {
                EXPECT_LE(data.size(), bytes.size());
                auto it = known.find(key);
                if (it != known.end()) {
                    EXPECT_EQ(data, it->second) << key;
                }
            } else {
                EXPECT_TRUE(data.empty());
            }
        }
        EXPECT_EQ(bucket.WriteEntry("fresh entry", "0123456789", 10), kStatusEntryWritten);
    }
    {
        CStoreBucket bucket(store, 0u);
        EXPECT_TRUE(bucket.IsLoaded());
        std::string data;
        EXPECT_TRUE(bucket.ReadEntry("fresh entry", &data));
        EXPECT_EQ(data, "0123456789");
    }
    testing::internal::GetCapturedStderr();
    return loaded;
}

// A real bucket file with moved, shrunk, removed and empty entries, and what
// each kept key holds.
struct RealFile {
    std::vector<uint8_t> bytes;
    std::map<std::string, std::string> entries;
};

RealFile MakeRealFile() {
    TempDir dir;
    CBodyStore store(dir.path(), ".bds", 1);
    RealFile real;
    auto put = [&](const std::string& key, const std::string& data) {
        CStoreBucket bucket(store, 0u);
        EXPECT_EQ(bucket.WriteEntry(key.c_str(), data.data(), static_cast<uint32_t>(data.size())),
                  kStatusEntryWritten);
        real.entries[key] = data;
    };
    put("alpha", std::string(40, 'a'));
    put("beta", std::string(120, 'b'));
    put("gamma", "g");
    put("alpha", std::string(90, 'A'));  // moves
    put("beta", std::string(30, 'B'));   // shrinks in place
    put("delta", std::string(200, 'd'));
    put("epsilon", std::string(15, 'e'));
    {
        CStoreBucket bucket(store, 0u);
        bucket.RemoveKey("gamma");
        bucket.Save();
        real.entries.erase("gamma");
    }
    {
        CStoreBucket bucket(store, 0u);
        EXPECT_EQ(bucket.WriteEntry("empty", nullptr, 0), kStatusEntryWritten);
    }
    real.bytes = ReadFileBytes(dir / "0.bds");
    return real;
}

}  // namespace

TEST(BucketDamage, FileCutAtEveryLength) {
    const RealFile real = MakeRealFile();
    ASSERT_GT(real.bytes.size(), 400u);
    ASSERT_TRUE(CheckDamagedFile(real.bytes, real.entries));
    for (size_t length = 0; length < real.bytes.size(); ++length) {
        SCOPED_TRACE("cut at " + std::to_string(length));
        std::vector<uint8_t> cut(real.bytes.begin(),
                                 real.bytes.begin() + static_cast<long>(length));
        CheckDamagedFile(cut, real.entries);
    }
}

TEST(BucketDamage, RandomBytes) {
    std::mt19937 random(20240517);
    auto byte = [&] { return static_cast<uint8_t>(random() & 0xFF); };
    for (int round = 0; round < 300; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        std::vector<uint8_t> bytes(random() % 700);
        for (uint8_t& b : bytes) b = byte();
        // Most rounds get a version 1 header whose directory points somewhere
        // in (or near) the file, so that the directory reader is reached.
        if (round % 4 != 0 && bytes.size() >= 16) {
            const auto size = static_cast<uint32_t>(bytes.size());
            le::EncodeFixed16(&bytes[0], 1);
            le::EncodeFixed32(&bytes[2], 32);
            le::EncodeFixed32(&bytes[8], random() % (size + 40));
            le::EncodeFixed32(&bytes[12], random() % (size + 40));
            if (round % 2 == 0 && bytes.size() >= 32) le::EncodeFixed32(&bytes[20], 0);
        }
        CheckDamagedFile(bytes, {});
    }
}

// Hand-made faults in a small real file: "a" and "b" of 10 bytes each, and the
// directory after them. Each case changes one field.
TEST(BucketDamage, FieldFaults) {
    TempDir source;
    CBodyStore store(source.path(), ".bds", 1);
    {
        CStoreBucket bucket(store, 0u);
        bucket.WriteEntry("a", "aaaaaaaaaa", 10);
        bucket.WriteEntry("b", "bbbbbbbbbb", 10);
    }
    const std::vector<uint8_t> good = ReadFileBytes(source / "0.bds");
    const auto parsed = ParseBucket(good);
    ASSERT_TRUE(parsed && parsed->records.size() == 2u);
    const size_t aOffset = parsed->records[0].offsetFieldAt,
                 bOffset = parsed->records[1].offsetFieldAt;
    const size_t directoryAt = static_cast<size_t>(parsed->directoryOffset);
    const auto fileSize = static_cast<uint32_t>(good.size());

    struct Case {
        const char* name;
        size_t at;
        uint32_t value;
        bool loaded;
        std::vector<std::string> readable;  // keys that still give their data
    };
    const Case cases[] = {
        {"header size huge", 2, 0xFFFFFFFFu, false, {}},
        {"header size below 32", 2, 16, false, {}},
        {"directory past the end", 8, fileSize + 100, false, {}},
        {"directory negative", 8, static_cast<uint32_t>(-8), false, {}},
        {"directory inside the header", 8, 4, false, {}},
        {"directory longer than the file", 12, fileSize * 4, false, {}},
        {"directory size negative", 12, static_cast<uint32_t>(-2), false, {}},
        {"directory size zeroed: no directory named", 12, 0, false, {}},
        {"directory offset zeroed", 8, 0, false, {}},
        {"directory without its end marker",
         12,
         static_cast<uint32_t>(parsed->directorySize - 2),
         false,
         {}},
        {"reserved range past 2^31", 20, 0x7FFFFFF0u, false, {}},
        {"entry offset negative", aOffset, static_cast<uint32_t>(-40), false, {}},
        {"entry size negative: no data", aOffset + 4, static_cast<uint32_t>(-1), true, {"b"}},
        {"entries overlap", bOffset, 40, false, {}},
        {"entry past the end of the file", bOffset, fileSize + 1000, true, {"a"}},
        {"entry range wraps past 2^31", bOffset + 4, 0x7FFFFFFFu, false, {}},
        {"record length 0 first: no keys", directoryAt, 0, true, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<uint8_t> bytes = good;
        if (c.at == directoryAt) {
            le::EncodeFixed16(&bytes[c.at], static_cast<uint16_t>(c.value));
        } else {
            le::EncodeFixed32(&bytes[c.at], c.value);
        }
        TempDir dir;
        CBodyStore damaged(dir.path(), ".bds", 1);
        WriteFileBytes(dir / "0.bds", bytes);
        {
            CStoreBucket bucket(damaged, 0u);
            EXPECT_EQ(bucket.IsLoaded(), c.loaded);
            for (const char* key : {"a", "b"}) {
                std::string data;
                const bool readable =
                    std::find(c.readable.begin(), c.readable.end(), key) != c.readable.end();
                EXPECT_EQ(bucket.ReadEntry(key, &data), readable) << key;
                if (readable) {
                    EXPECT_EQ(data, std::string(10, key[0]));
                }
            }
        }
        CheckDamagedFile(bytes, {{"a", std::string(10, 'a')}, {"b", std::string(10, 'b')}});
    }
}

// A key without a zero byte among its first 256 bytes is cut to 255 bytes and
// its record goes on after those 256 bytes.
TEST(BucketDamage, UnterminatedKeyIsCutTo255Bytes) {
    std::vector<uint8_t> bytes(32 + 2 + 2 + 256 + 8 + 2, 0);
    const auto directorySize = static_cast<uint32_t>(bytes.size() - 32);
    le::EncodeFixed16(&bytes[0], 1);
    le::EncodeFixed32(&bytes[2], 32);
    le::EncodeFixed16(&bytes[6], 40);
    le::EncodeFixed32(&bytes[8], 32);
    le::EncodeFixed32(&bytes[12], directorySize);
    le::EncodeFixed16(&bytes[32], 300);
    for (size_t i = 36; i < 36 + 256; ++i) bytes[i] = 'k';
    // entry offset and size 0, then the end marker: already zero
    TempDir dir;
    CBodyStore store(dir.path(), ".bds", 1);
    WriteFileBytes(dir / "0.bds", bytes);
    CStoreBucket bucket(store, 0u);
    ASSERT_TRUE(bucket.IsLoaded());
    ASSERT_EQ(bucket.Keys().size(), 1u);
    EXPECT_EQ(bucket.Keys().front().key, std::string(255, 'k'));
    EXPECT_FALSE(bucket.Keys().front().extent.has_value());
    EXPECT_EQ(bucket.WriteEntry("next", "n", 1), kStatusEntryWritten);
    bucket.CloseFile();
    auto parsed = ParseBucket(ReadFileBytes(dir / "0.bds"));
    ASSERT_TRUE(parsed);
    ASSERT_EQ(parsed->records.size(), 2u);
    EXPECT_EQ(parsed->records[0].key, std::string(255, 'k'));
    EXPECT_EQ(parsed->saveCounter, 41);
}
