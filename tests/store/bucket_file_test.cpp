// Bucket files: the bytes of a fresh file, where entries go when written and
// rewritten, entries without data, wrong versions, key limits, store paths and
// clearing, and a store whose lock cannot be taken.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <random>

#include "host/runtime_context.h"
#include "platform/forwarding_file_system.h"
#include "services/error_log.h"
#include "store/body_store.h"
#include "store/named_mutex.h"
#include "store/store_bucket.h"
#include "support/store_test_util.h"
#include "support/temp_dir.h"

namespace fs = std::filesystem;

namespace {

// Reads a key through a new bucket object; nullopt when it gives no data.
std::optional<std::string> ReadBack(CBodyStore& store, const std::string& key) {
    CStoreBucket bucket(store, key.c_str());
    std::string data;
    if (!bucket.ReadEntry(key.c_str(), &data)) return std::nullopt;
    return data;
}

uint32_t Write(CBodyStore& store, const std::string& key, const std::string& data) {
    CStoreBucket bucket(store, key.c_str());
    return bucket.WriteEntry(key.c_str(), data.data(), static_cast<uint32_t>(data.size()));
}

}  // namespace

TEST(BucketFile, FreshFileIs34BytesWithSaveCounter18) {
    TempDir dir;
    CBodyStore store(dir.path(), ".dds", 17);
    {
        CStoreBucket bucket(store, 5u);
        EXPECT_TRUE(bucket.IsLoaded());
        EXPECT_EQ(bucket.LoadStatus(), kStatusOk);
        EXPECT_TRUE(bucket.Keys().empty());
    }
    const std::vector<uint8_t> expected = {
        0x01, 0x00,                          // version 1
        0x20, 0x00, 0x00, 0x00,              // header size 32
        0x12, 0x00,                          // save counter 18
        0x20, 0x00, 0x00, 0x00,              // directory at 32
        0x02, 0x00, 0x00, 0x00,              // of 2 bytes
        0xFF, 0x00, 0x00, 0x00,              // reserved offset 255
        0x00, 0x00, 0x00, 0x00,              // reserved size 0
        0xFF, 0x00, 0x00, 0x00,              // copy of the reserved pair
        0x00, 0x00, 0x00, 0x00, 0x00, 0x00,  // the empty directory
    };
    EXPECT_EQ(ReadFileBytes(dir / "5.dds"), expected);
}

TEST(BucketFile, PathsJoinFolderAndNumberedName) {
    TempDir dir;
    struct Case {
        std::string folder;
        std::string extension;
        uint32_t bucket;
        std::string path;
    };
    const Case cases[] = {
        {dir.path(), ".dds", 16, dir.path() + "/16.dds"},
        {dir.path() + "/", ".bds", 0, dir.path() + "/0.bds"},
        {"", ".dds", 3, "3.dds"},
    };
    for (const Case& c : cases) {
        CBodyStore store(c.folder, c.extension, 17);
        EXPECT_EQ(store.BucketPath(c.bucket), c.path);
    }
}

TEST(BucketFile, StoreFolderIsCreatedPrivate) {
    TempDir dir;
    const std::string folder = dir / "data_256_17";
    CBodyStore store(folder, ".dds", 17);
    ASSERT_TRUE(fs::is_directory(folder));
    EXPECT_EQ(fs::status(folder).permissions() & fs::perms::all, fs::perms::owner_all);
    CBodyStore again(folder, ".bds", 1);  // an existing folder is fine
    EXPECT_EQ(Write(again, "k", "v"), kStatusEntryWritten);
}

// Offsets follow the first-fit rule from byte 34 (the header extent moves the
// first candidate back to 32), over the ranges in use and the ranges that the
// header on disk still names: a rewrite always goes to a new range, and what
// it replaces is free only once a later header no longer names it. Each step
// is worked out by hand in the comment.
TEST(BucketFile, RewritesGoToNewRangesAndKeepWhatTheHeaderOnDiskNames) {
    TempDir dir;
    CBodyStore store(dir.path(), ".bds", 1);
    const std::string path = dir / "0.bds";
    const std::string a100(100, 'a'), b50(50, 'b'), a60(60, 'A'), a90(90, '@'), c40(40, 'c');

    // a: 34..134, directory 134..150.  b: 150..200, directory 200..230.
    ASSERT_EQ(Write(store, "a", a100), kStatusEntryWritten);
    ASSERT_EQ(Write(store, "b", b50), kStatusEntryWritten);
    auto p = ParseBucket(ReadFileBytes(path));
    ASSERT_TRUE(p);
    EXPECT_EQ(FindRecord(*p, "a")->offset, 34);
    EXPECT_EQ(FindRecord(*p, "b")->offset, 150);
    EXPECT_EQ(p->directoryOffset, 200);
    EXPECT_EQ(p->directorySize, 30);

    // Fewer bytes: still a new range, as a's old one (34..134) and the old
    // directory (200..230) are named by the header on disk: a goes to
    // 230..290 and the directory to 290..320.
    ASSERT_EQ(Write(store, "a", a60), kStatusEntryWritten);
    p = ParseBucket(ReadFileBytes(path));
    EXPECT_EQ(FindRecord(*p, "a")->offset, 230);
    EXPECT_EQ(FindRecord(*p, "a")->size, 60);
    EXPECT_EQ(p->directoryOffset, 290);
    EXPECT_EQ(ReadFileBytes(path).size(), 320u);
    EXPECT_EQ(ReadBack(store, "a"), a60);

    // Now 32..150 and 200..230 are free (the last header names neither): a
    // takes 32..122; for the directory (30 bytes) 122..150 is too small and
    // 200..230 fits.
    ASSERT_EQ(Write(store, "a", a90), kStatusEntryWritten);
    p = ParseBucket(ReadFileBytes(path));
    EXPECT_EQ(FindRecord(*p, "a")->offset, 32);
    EXPECT_EQ(FindRecord(*p, "a")->size, 90);
    EXPECT_EQ(p->directoryOffset, 200);
    // 230..320 is free once the header is written: the file gives it back.
    EXPECT_EQ(ReadFileBytes(path).size(), 230u);

    // A new entry: 122..150 is too small, 230..290 (a's range before) is free
    // now, so c takes 230..270; the directory (44 bytes) goes after it, as
    // the old directory 200..230 is still named while it is written.
    ASSERT_EQ(Write(store, "c", c40), kStatusEntryWritten);
    p = ParseBucket(ReadFileBytes(path));
    EXPECT_EQ(FindRecord(*p, "c")->offset, 230);
    EXPECT_EQ(p->directoryOffset, 270);
    EXPECT_EQ(p->saveCounter, 23);  // 18 when made, one per write

    EXPECT_EQ(ReadBack(store, "a"), a90);
    EXPECT_EQ(ReadBack(store, "b"), b50);
    EXPECT_EQ(ReadBack(store, "c"), c40);
}

// A file system on which files keep their tails: cuts succeed and do nothing.
class NeverCut final : public platform::CForwardingFileSystem {
  public:
    int Truncate(int, int64_t) override { return 0; }
};

// The free bytes at the end of a file are given back once the header on disk
// no longer names them, and nothing else changes: over a run of writes and
// removals, each file is the start of the file a store that keeps its tail
// writes, and after a write it ends where its last range in use ends.
TEST(BucketFile, FreeBytesAtTheEndAreGivenBack) {
    TempDir cutDir, keptDir;
    CBodyStore cut(cutDir.path(), ".bds", 1), kept(keptDir.path(), ".bds", 1);
    std::mt19937 rng(17);
    const char* const keys[] = {"a", "b", "c", "d"};
    bool shrank = false;
    for (int step = 0; step < 300; ++step) {
        const std::string key = keys[rng() % 4];
        const bool remove = rng() % 5 == 0;
        const std::string data(rng() % 3 == 0 ? 2000 + rng() % 3000 : rng() % 400,
                               static_cast<char>('a' + step % 26));
        const size_t before = ReadFileBytes(cutDir / "0.bds").size();
        for (CBodyStore* store : {&cut, &kept}) {
            NeverCut neverCut;
            std::optional<platform::FileSystemGuard> guard;
            if (store == &kept) guard.emplace(neverCut);
            CStoreBucket bucket(*store, key.c_str());
            if (remove) {
                bucket.RemoveKey(key.c_str());
                ASSERT_TRUE(bucket.Save());
            } else {
                ASSERT_EQ(
                    bucket.WriteEntry(key.c_str(), data.data(), static_cast<uint32_t>(data.size())),
                    kStatusEntryWritten);
            }
        }
        const std::vector<uint8_t> cutBytes = ReadFileBytes(cutDir / "0.bds");
        const std::vector<uint8_t> keptBytes = ReadFileBytes(keptDir / "0.bds");
        ASSERT_LE(cutBytes.size(), keptBytes.size()) << "step " << step;
        ASSERT_TRUE(std::equal(cutBytes.begin(), cutBytes.end(), keptBytes.begin()))
            << "step " << step;
        const auto parsed = ParseBucket(cutBytes);
        ASSERT_TRUE(parsed);
        int64_t end = int64_t{parsed->directoryOffset} + parsed->directorySize;
        for (const ParsedRecord& record : parsed->records)
            end = std::max(end, int64_t{record.offset} + record.size);
        // A removed key's range stays taken until the bucket is read again.
        if (remove) {
            ASSERT_GE(static_cast<int64_t>(cutBytes.size()), end) << "step " << step;
        } else {
            ASSERT_EQ(static_cast<int64_t>(cutBytes.size()), end) << "step " << step;
        }
        shrank = shrank || cutBytes.size() < before;
    }
    EXPECT_TRUE(shrank);
    for (const char* key : keys) EXPECT_EQ(ReadBack(cut, key), ReadBack(kept, key)) << key;
}

TEST(BucketFile, ZeroByteEntryHasNoData) {
    TempDir dir;
    CBodyStore store(dir.path(), ".bds", 1);
    {
        CStoreBucket bucket(store, 0u);
        EXPECT_EQ(bucket.WriteEntry("z", nullptr, 0), kStatusEntryWritten);
        EXPECT_TRUE(StatusSucceeded(kStatusEntryWritten));
    }
    auto p = ParseBucket(ReadFileBytes(dir / "0.bds"));
    ASSERT_TRUE(p && FindRecord(*p, "z"));
    EXPECT_EQ(FindRecord(*p, "z")->offset, 0);
    EXPECT_EQ(FindRecord(*p, "z")->size, 0);

    CStoreBucket bucket(store, 0u);
    std::string data = "must be cleared";
    EXPECT_FALSE(bucket.ReadEntry("z", &data));
    EXPECT_TRUE(data.empty());
}

TEST(BucketFile, ReadingAnAbsentKeyChangesNothingOnDisk) {
    TempDir dir;
    CBodyStore store(dir.path(), ".bds", 1);
    ASSERT_EQ(Write(store, "k", "value"), kStatusEntryWritten);
    const auto before = ReadFileBytes(dir / "0.bds");
    EXPECT_EQ(ReadBack(store, "absent"), std::nullopt);
    EXPECT_EQ(ReadFileBytes(dir / "0.bds"), before);
}

TEST(BucketFile, ReadHeadLimitsTheBytes) {
    TempDir dir;
    CBodyStore store(dir.path(), ".bds", 1);
    ASSERT_EQ(Write(store, "k", "0123456789"), kStatusEntryWritten);
    CStoreBucket bucket(store, 0u);
    const StoreKeyRecord* record = bucket.FindKey("k");
    ASSERT_NE(record, nullptr);
    struct Case {
        uint32_t limit;
        std::string expected;
    };
    for (const Case& c : {Case{0, "0123456789"}, Case{4, "0123"}, Case{50, "0123456789"}}) {
        std::string data;
        ASSERT_TRUE(bucket.ReadKeyRecord(*record, &data, c.limit));
        EXPECT_EQ(data, c.expected);
    }
}

// A file whose version is not 1 reads as empty; the first write logs it,
// reinitialises the file and keeps the keys that reads had added.
TEST(BucketFile, WrongVersionReadsEmptyThenFirstWriteResets) {
    TempDir dir;
    CBodyStore store(dir.path(), ".bds", 1);
    ASSERT_EQ(Write(store, "old", "old data"), kStatusEntryWritten);
    auto bytes = ReadFileBytes(dir / "0.bds");
    bytes[0] = 2;
    WriteFileBytes(dir / "0.bds", bytes);

    LogWatch log;
    {
        CStoreBucket bucket(store, 0u);
        EXPECT_FALSE(bucket.IsLoaded());
        EXPECT_EQ(bucket.LoadStatus(), kStatusWrongVersion);
        EXPECT_TRUE(bucket.Keys().empty());
        std::string data;
        EXPECT_FALSE(bucket.ReadEntry("old", &data));
        EXPECT_TRUE(log.Added().empty());
        EXPECT_EQ(bucket.WriteEntry("new", "1234", 4), kStatusEntryWritten);
    }
    EXPECT_EQ(log.Added(), "<br>Corrupt/unreadable store " + (dir / "0.bds") + "<br>");

    auto p = ParseBucket(ReadFileBytes(dir / "0.bds"));
    ASSERT_TRUE(p);
    EXPECT_EQ(p->version, 1);
    EXPECT_EQ(p->saveCounter, 19);  // 17 at reset, +1 for its save, +1 for the write
    ASSERT_EQ(p->records.size(), 2u);
    EXPECT_EQ(p->records[0].key, "old");
    EXPECT_EQ(p->records[0].size, 0);
    EXPECT_EQ(p->records[1].key, "new");
    EXPECT_EQ(ReadBack(store, "new"), "1234");
    EXPECT_EQ(ReadBack(store, "old"), std::nullopt);
}

// A 2-byte file holding only the version: both header read failures go to
// the standard error stream and loading goes on with an empty bucket.
TEST(BucketFile, HeaderCutAfterVersionWritesIoErrorLines) {
    TempDir dir;
    CBodyStore store(dir.path(), ".bds", 1);
    WriteFileBytes(dir / "0.bds", {0x01, 0x00});
    testing::internal::CaptureStderr();
    {
        CStoreBucket bucket(store, 0u);
        EXPECT_TRUE(bucket.IsLoaded());
        EXPECT_TRUE(bucket.Keys().empty());
    }
    EXPECT_EQ(
        testing::internal::GetCapturedStderr(),
        "IO err at line 1576 file store_bucket.cpp\nIO err at line 1585 file store_bucket.cpp\n");
    EXPECT_EQ(Write(store, "k", "abc"), kStatusEntryWritten);
    EXPECT_EQ(ReadBack(store, "k"), "abc");
}

TEST(BucketFile, EmptyFileIsInitialisedSilently) {
    TempDir dir;
    CBodyStore store(dir.path(), ".bds", 1);
    WriteFileBytes(dir / "0.bds", {});
    LogWatch log;
    { CStoreBucket bucket(store, 0u); }
    EXPECT_EQ(ReadFileBytes(dir / "0.bds").size(), 34u);
    EXPECT_TRUE(log.Added().empty());
}

// Keys of up to 255 bytes are stored; a longer key is refused by WriteEntry
// and, if a read added it in memory, never reaches the directory.
TEST(BucketFile, KeysLongerThan255BytesAreRefused) {
    TempDir dir;
    CBodyStore store(dir.path(), ".bds", 1);
    const std::string longest(255, 'k'), tooLong(256, 'k'), wayTooLong(600, 'w');
    EXPECT_EQ(Write(store, longest, "fits"), kStatusEntryWritten);
    const auto before = ReadFileBytes(dir / "0.bds");
    {
        CStoreBucket bucket(store, 0u);
        const uint32_t status = bucket.WriteEntry(tooLong.c_str(), "no", 2);
        EXPECT_FALSE(StatusSucceeded(status));
        EXPECT_EQ(status, kStatusKeyTooLong);
    }
    EXPECT_EQ(ReadFileBytes(dir / "0.bds"), before);
    {
        CStoreBucket bucket(store, 0u);
        std::string data;
        EXPECT_FALSE(bucket.ReadEntry(wayTooLong.c_str(), &data));
        EXPECT_EQ(bucket.WriteEntry("other", "x", 1), kStatusEntryWritten);
    }
    auto p = ParseBucket(ReadFileBytes(dir / "0.bds"));
    ASSERT_TRUE(p);
    ASSERT_EQ(p->records.size(), 2u);
    EXPECT_EQ(p->records[0].key, longest);
    EXPECT_EQ(p->records[1].key, "other");
    EXPECT_EQ(ReadBack(store, longest), "fits");
}

// The directory buffer grows past its first 10240 bytes without loss.
TEST(BucketFile, LargeDirectoryRoundTrips) {
    TempDir dir;
    CBodyStore store(dir.path(), ".bds", 1);
    {
        CStoreBucket bucket(store, 0u);
        for (int i = 0; i < 60; ++i) {
            const std::string key = std::string(240, 'a' + i % 26) + std::to_string(i);
            const std::string value = "v" + std::to_string(i);
            ASSERT_EQ(
                bucket.WriteEntry(key.c_str(), value.data(), static_cast<uint32_t>(value.size())),
                kStatusEntryWritten);
        }
    }
    auto p = ParseBucket(ReadFileBytes(dir / "0.bds"));
    ASSERT_TRUE(p);
    EXPECT_GT(p->directorySize, 10240);
    ASSERT_EQ(p->records.size(), 60u);
    for (int i = 0; i < 60; ++i) {
        const std::string key = std::string(240, 'a' + i % 26) + std::to_string(i);
        EXPECT_EQ(ReadBack(store, key), "v" + std::to_string(i));
    }
}

TEST(BucketFile, ClearRemovesBucketFilesAndKeepsPageNameFiles) {
    TempDir dir;
    CBodyStore store(dir.path(), ".dds", 17);
    for (int i = 0; i < 40; ++i)
        ASSERT_EQ(Write(store, "k" + std::to_string(i), "data"), kStatusEntryWritten);
    WriteFileBytes(dir / "2_u0.ini", Bytes("[pages]\n"));
    WriteFileBytes(dir / "5_1.ini", Bytes("[pages]\n"));
    CBodyStore terms(dir.path(), ".bds", 1);
    ASSERT_EQ(Write(terms, "__SEARCHTERMS__", "t"), kStatusEntryWritten);

    store.Clear();

    std::vector<std::string> left;
    for (const auto& entry : fs::directory_iterator(dir.path()))
        left.push_back(entry.path().filename());
    std::sort(left.begin(), left.end());
    EXPECT_EQ(left, (std::vector<std::string>{"0.bds", "2_u0.ini", "5_1.ini"}));
    EXPECT_EQ(ReadBack(store, "k1"), std::nullopt);
}

// Clearing a page store's pages removes their names too (every page's
// address is in them); other files of the folder, and the names of buckets
// outside the store, stay.
TEST(BucketFile, ClearWithPageNamesRemovesEveryBucketsNameFiles) {
    TempDir dir;
    CBodyStore store(dir.path(), ".dds", 17);
    for (int i = 0; i < 40; ++i)
        ASSERT_EQ(Write(store, "k" + std::to_string(i), "data"), kStatusEntryWritten);
    for (const char* name : {"2_u0.ini", "2_u0.sums", "2_u13.ini", "16_u1.ini", "16_u1.sums",
                             "17_u0.ini", "5_1.ini", "2_x.ini"})
        WriteFileBytes(dir / name, Bytes("[main]\n0=https://e.example/\n"));
    CBodyStore terms(dir.path(), ".bds", 1);
    ASSERT_EQ(Write(terms, "__SEARCHTERMS__", "t"), kStatusEntryWritten);

    EXPECT_TRUE(store.Clear(CBodyStore::ClearedFiles::kBucketsAndPageNames));

    std::vector<std::string> left;
    for (const auto& entry : fs::directory_iterator(dir.path()))
        left.push_back(entry.path().filename());
    std::sort(left.begin(), left.end());
    EXPECT_EQ(left, (std::vector<std::string>{"0.bds", "17_u0.ini", "2_x.ini", "5_1.ini"}));
}

// A store whose mutex cannot be taken never touches its files: it behaves as
// a bucket whose file cannot be opened, and says why in the error log.
TEST(BucketFile, UnavailableLockLeavesFilesAlone) {
    TempDir dir, lockFolder;
    fs::permissions(lockFolder.path(),
                    fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec);
    std::optional<CMclNamedMutex> broken;
    {
        ScopedEnv env("XDG_RUNTIME_DIR", lockFolder.path().c_str());
        broken.emplace(false, "pathmere-test-broken", nullptr);
    }
    ASSERT_FALSE(broken->IsValid());

    CBodyStore store(dir.path(), ".bds", 1);
    ASSERT_EQ(Write(store, "k", "kept"), kStatusEntryWritten);
    const auto before = ReadFileBytes(dir / "0.bds");
    store.UseMutex(*broken);

    LogWatch log;
    {
        CStoreBucket bucket(store, 0u);
        EXPECT_FALSE(bucket.HoldsLock());
        EXPECT_FALSE(bucket.IsLoaded());
        EXPECT_EQ(bucket.LoadStatus(), kStatusNoFile);
        EXPECT_TRUE(bucket.Keys().empty());
        std::string data;
        EXPECT_FALSE(bucket.ReadEntry("k", &data));
        EXPECT_FALSE(StatusSucceeded(bucket.WriteEntry("k", "lost", 4)));
    }
    store.Clear();
    EXPECT_EQ(ReadFileBytes(dir / "0.bds"), before);
    EXPECT_NE(log.Added().find("<br>Store lock unavailable: " + (dir / "0.bds") + "<br>"),
              std::string::npos);

    store.UseMutex(g_storeMutex);
    EXPECT_EQ(ReadBack(store, "k"), "kept");
}

TEST(BucketFile, MissingFolderMeansNoFile) {
    TempDir dir;
    const std::string blocked = dir / "file-not-folder";
    WriteFileBytes(blocked, Bytes("x"));
    CBodyStore store(blocked, ".bds", 1);  // the folder cannot be made
    LogWatch log;
    CStoreBucket bucket(store, 0u);
    EXPECT_FALSE(bucket.IsLoaded());
    EXPECT_EQ(bucket.LoadStatus(), kStatusNoFile);
    EXPECT_EQ(bucket.WriteEntry("k", "v", 1), kStatusNoFile);
    EXPECT_EQ(log.Added(), "<br>Unable to open store file " + blocked +
                               "/0.bds: Not a directory<br><br>Corrupt/unreadable store " +
                               blocked + "/0.bds<br>");
}
