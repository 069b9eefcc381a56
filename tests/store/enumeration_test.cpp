// Enumeration: the visiting order of ForEach's six passes, deleting from a
// callback, passes that change nothing, empty keys, the cursor, and the files
// beside a bucket file that belong to its records.
#include <gtest/gtest.h>

#include <array>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <tuple>

#include "store/body_store.h"
#include "store/store_bucket.h"
#include "store/store_enumeration.h"
#include "support/store_test_util.h"
#include "support/temp_dir.h"

namespace {

// With these sizes the store holds 16 entries, so a full ForEach pass visits 16 times when the
// start is excluded and 17 when it is included, since the start is then visited both first and
// last.
constexpr uint32_t kBuckets = 4;
constexpr int kKeysPerBucket = 4;

// A store of 4 buckets with 4 keys each, written in order, so that
// keys[b][o] is the key at ordinal o of bucket b. Each entry's data is its key.
struct FilledStore {
    TempDir dir;
    CBodyStore store{dir.path(), ".dds", kBuckets};
    std::array<std::vector<std::string>, kBuckets> keys;

    // Keys k0, k1, … are tried in turn, and each goes to whichever bucket BucketOf picks. The loop
    // ends once every bucket holds exactly kKeysPerBucket keys.
    FilledStore() {
        for (int i = 0; !Full(); ++i) {
            const std::string key = "k" + std::to_string(i);
            auto& list = keys[store.BucketOf(key.c_str())];
            // A key whose bucket is already full is skipped, not written, so ordinals 0 to 3 of
            // each bucket match positions 0 to 3 of its list.
            if (list.size() == kKeysPerBucket) continue;
            list.push_back(key);
            CStoreBucket bucket(store, key.c_str());
            bucket.WriteEntry(key.c_str(), key.data(), static_cast<uint32_t>(key.size()));
        }
    }
    bool Full() const {
        for (const auto& list : keys) {
            if (list.size() < kKeysPerBucket) return false;
        }
        return true;
    }
    // These are the raw bytes of each bucket file, indexed by bucket number, so a test can compare
    // whole files before and after a pass.
    std::vector<std::vector<uint8_t>> Files() const {
        std::vector<std::vector<uint8_t>> files;
        for (uint32_t b = 0; b < kBuckets; ++b) files.push_back(ReadFileBytes(store.BucketPath(b)));
        return files;
    }
};

using Visit = std::tuple<uint32_t, int32_t, int32_t>;  // bucket, ordinal, phase

// The first four vectors run in parallel: index i describes the i-th call of Record.
struct Recorder {
    std::vector<Visit> visits;
    std::vector<std::string> keys;
    std::vector<int32_t> masks;
    std::vector<std::string> data;
    // Visit number (0-based) -> result to return; others continue.
    std::vector<std::pair<size_t, int32_t>> answers;
};

// This callback serves both ForEach and Enumerate. It records the cursor's bucket, ordinal, phase
// and mask, the key and the entry's data, then returns the answer set for this visit's index. The
// first matching pair wins, and kEnumContinue is returned when no pair matches.
int32_t Record(void* context, EntryCursor& cursor, const char* key) {
    auto* r = static_cast<Recorder*>(context);
    const size_t index = r->visits.size();
    r->visits.emplace_back(cursor.bucketNumber, cursor.ordinal, cursor.phase);
    r->keys.push_back(key);
    r->masks.push_back(cursor.maskNumber);
    std::string bytes;
    r->data.push_back(cursor.ReadData(&bytes) ? bytes : "<none>");
    for (const auto& [when, result] : r->answers) {
        if (when == index) return result;
    }
    return kEnumContinue;
}

// All ordinals of the buckets in the given order, with phase 2.
std::vector<Visit> Whole(std::initializer_list<uint32_t> buckets) {
    // For example, Whole({1, 2}) yields (1,0,2) through (1,3,2), then (2,0,2) through (2,3,2).
    std::vector<Visit> visits;
    for (uint32_t b : buckets) {
        for (int32_t o = 0; o < kKeysPerBucket; ++o) visits.emplace_back(b, o, 2);
    }
    return visits;
}

std::vector<Visit> Join(std::initializer_list<std::vector<Visit>> parts) {
    std::vector<Visit> all;
    for (const auto& part : parts) all.insert(all.end(), part.begin(), part.end());
    return all;
}

}  // namespace

TEST(Enumeration, ForEachVisitsInCircularOrder) {
    struct Case {
        StorePosition start;
        bool includeStart;
        std::vector<Visit> expected;
    };
    // In the fourth case the start is bucket 1, ordinal 3, excluded. Bucket 1 has no ordinal after
    // 3, so the walk goes whole through buckets 2, 3 and 0. It then takes bucket 1's ordinals 0 to
    // 2 with phase 2 and ends on ordinal 3 with phase 0. In the third case the last two position
    // fields differ from the others, yet the order keeps the same shape.
    const Case cases[] = {
        // From the very start: bucket 0 from ordinal 1, the other buckets, then
        // bucket 0's ordinal 0 last with phase 0.
        {{0, 0, 0, 2},
         false,
         Join({{{0, 1, 2}, {0, 2, 2}, {0, 3, 2}}, Whole({1, 2, 3}), {{0, 0, 0}}})},
        // Including the start: it comes first with phase 1 and last with phase 0.
        {{3, 2, 0, 2},
         true,
         Join({{{3, 2, 1}, {3, 3, 2}}, Whole({0, 1, 2}), {{3, 0, 2}, {3, 1, 2}, {3, 2, 0}}})},
        {{2, 1, 5, 1},
         true,
         Join({{{2, 1, 1}, {2, 2, 2}, {2, 3, 2}}, Whole({3, 0, 1}), {{2, 0, 2}, {2, 1, 0}}})},
        {{1, 3, 0, 2},
         false,
         Join({Whole({2, 3, 0}), {{1, 0, 2}, {1, 1, 2}, {1, 2, 2}, {1, 3, 0}}})},
        // A start ordinal past the bucket's keys: that bucket comes last, whole.
        {{2, 9, 0, 2}, false, Join({Whole({3, 0, 1, 2})})},
    };
    // One filled store serves every case, because passes with no answers leave the files unchanged
    // (see PassWithoutDeletesLeavesFilesByteIdentical).
    FilledStore filled;
    for (const Case& c : cases) {
        Recorder r;
        filled.store.ForEach(Record, &r, c.start, c.includeStart);
        EXPECT_EQ(r.visits, c.expected)
            << "start " << c.start.bucketNumber << "," << c.start.ordinal;
        // Each visit must carry the key written at that bucket and ordinal. Its data must equal
        // the key, as FilledStore stored it, and its mask number must be -1.
        for (size_t i = 0; i < r.visits.size(); ++i) {
            const auto [b, o, phase] = r.visits[i];
            EXPECT_EQ(r.keys[i], filled.keys[b][static_cast<size_t>(o)]);
            EXPECT_EQ(r.data[i], r.keys[i]);
            EXPECT_EQ(r.masks[i], -1);
        }
    }
}

TEST(Enumeration, DeletesAreSavedEvenWhenTheWalkStops) {
    FilledStore filled;
    const auto before = filled.Files();
    Recorder r;
    // Visits 0-2 are bucket 0 ordinals 1-3, visits 3-6 bucket 1, 7 is bucket 2's first.
    r.answers = {{1, kEnumDelete}, {5, kEnumDelete}, {7, kEnumStop}};
    filled.store.ForEach(Record, &r, {0, 0, 0, 2}, false);
    // Eight visits means kEnumStop at visit 7 ends the walk at once: the closing phase-0 visit of
    // the start never comes.
    ASSERT_EQ(r.visits.size(), 8u);
    // Visit 1 is bucket 0's ordinal 2, and visit 5 is bucket 1's ordinal 2, which is why the
    // deleted keys are keys[0][2] and keys[1][2].
    const std::string gone0 = filled.keys[0][2], gone1 = filled.keys[1][2];
    EXPECT_EQ(r.keys[1], gone0);
    EXPECT_EQ(r.keys[5], gone1);

    // Buckets 2 and 3 had no delete and stay byte-identical. Buckets 0 and 1 were each saved with
    // three records left, and their save counters rose by exactly one.
    const auto after = filled.Files();
    EXPECT_EQ(after[2], before[2]);
    EXPECT_EQ(after[3], before[3]);
    for (uint32_t b : {0u, 1u}) {
        auto parsed = ParseBucket(after[b]);
        ASSERT_TRUE(parsed);
        EXPECT_EQ(parsed->records.size(), 3u);
        EXPECT_EQ(parsed->saveCounter, ParseBucket(before[b])->saveCounter + 1);
    }
    EXPECT_EQ(FindRecord(*ParseBucket(after[0]), gone0), nullptr);
    EXPECT_EQ(FindRecord(*ParseBucket(after[1]), gone1), nullptr);

    // A fresh pass that includes the start must reach the 14 remaining entries, and every one must
    // still read its data.
    Recorder all;
    filled.store.ForEach(Record, &all, {0, 0, 0, 2}, true);
    EXPECT_EQ(all.visits.size(), 14u + 1u);  // 14 entries, the start twice
    for (const std::string& data : all.data) EXPECT_NE(data, "<none>");
}

// A pass in which the callback never deletes rewrites nothing, so not even the save counter moves.
TEST(Enumeration, PassWithoutDeletesLeavesFilesByteIdentical) {
    FilledStore filled;
    const auto before = filled.Files();
    Recorder r;
    filled.store.ForEach(Record, &r, {1, 2, 0, 2}, true);
    EXPECT_EQ(filled.Files(), before);
}

// The empty key takes ordinal 0 but is never passed to the callback, so "x" and "y" keep ordinals
// 1 and 2. Because the start ordinal 0 holds the empty key, neither the phase-1 first visit nor
// the phase-0 last visit appears.
TEST(Enumeration, EmptyKeysCountButAreNotVisited) {
    TempDir dir;
    CBodyStore store(dir.path(), ".bds", 1);
    {
        CStoreBucket bucket(store, 0u);
        ASSERT_EQ(bucket.WriteEntry("", "e", 1), kStatusEntryWritten);
        ASSERT_EQ(bucket.WriteEntry("x", "x", 1), kStatusEntryWritten);
        ASSERT_EQ(bucket.WriteEntry("y", "y", 1), kStatusEntryWritten);
    }
    Recorder r;
    store.ForEach(Record, &r, {0, 0, 0, 2}, true);
    EXPECT_EQ(r.visits, (std::vector<Visit>{{0, 1, 2}, {0, 2, 2}}));
    EXPECT_EQ(r.keys, (std::vector<std::string>{"x", "y"}));
}

// Bucket 3 holds 4 keys. From 0 with no limit visits all 4, so the window includes from. The
// window 1 to 3 visits 2 (ordinals 1 and 2), so it excludes to. The empty window 2 to 2 makes no
// call and returns 0.
TEST(Enumeration, EnumerateWindowAndResult) {
    FilledStore filled;
    struct Case {
        int32_t from, to;
        std::vector<std::pair<size_t, int32_t>> answers;
        size_t visits;
        int32_t result;
    };
    const Case cases[] = {
        {-1, kEnumNoLimit, {}, 4, kEnumContinue},
        {1, 3, {}, 2, kEnumContinue},
        {2, 2, {}, 0, 0},
        {0, kEnumNoLimit, {{1, kEnumStop}}, 2, kEnumStop},
        {0, kEnumNoLimit, {{3, 7}}, 4, 7},  // any other value goes on and is returned when last
    };
    for (const Case& c : cases) {
        // Each case opens its own bucket. Record deletes nothing here, so bucket 3 keeps its four
        // keys for every case.
        CStoreBucket bucket(filled.store, 3u);
        Recorder r;
        r.answers = c.answers;
        EXPECT_EQ(bucket.Enumerate(Record, &r, c.from, c.to, 2), c.result);
        EXPECT_EQ(r.visits.size(), c.visits);
    }
}

// Probe fills these fields only when it meets key "5", and a field stays empty if its read fails.
struct CursorProbe {
    std::string folder;
    std::string head, words, pages, sibling;
};

// For key "5" only, Probe reads the first 3 data bytes and reads the sibling "u5" through the
// bucket the cursor already has open. It then asks for the page-name file of each record and stops
// the walk.
int32_t Probe(void* context, EntryCursor& cursor, const char* key) {
    auto* p = static_cast<CursorProbe*>(context);
    if (std::string(key) != "5") return kEnumContinue;
    std::string data;
    if (cursor.ReadHead(&data, 3)) p->head = data;
    if (cursor.bucket->ReadEntry("u5", &data)) p->sibling = data;
    p->words = cursor.PageNameFileOfWordsRecord(key);
    p->pages = cursor.PageNameFileOfPagesRecord("u5");
    return kEnumStop;
}

// For bucket 0, the words record "5" and the pages record "u5" both name the same file, 0_u5.ini,
// in the store folder.
TEST(Enumeration, CursorReadsSiblingsAndNamesPageNameFiles) {
    TempDir dir;
    CBodyStore store(dir.path(), ".dds", 1);
    {
        CStoreBucket bucket(store, 0u);
        bucket.WriteEntry("5", "words record", 12);
        bucket.WriteEntry("u5", "pages record", 12);
    }
    CursorProbe p;
    store.ForEach(Probe, &p, {0, 0, 0, 2}, true);
    EXPECT_EQ(p.head, "wor");
    EXPECT_EQ(p.sibling, "pages record");
    EXPECT_EQ(p.words, dir.path() + "/0_u5.ini");
    EXPECT_EQ(p.pages, dir.path() + "/0_u5.ini");
}

// The bucket file holds eight bytes that the bucket does not load from, so ForEach makes no call
// at all for it.
TEST(Enumeration, BucketThatIsNotLoadedYieldsNoVisits) {
    TempDir dir;
    CBodyStore store(dir.path(), ".bds", 1);
    WriteFileBytes(dir / "0.bds", {0x07, 0x00, 1, 2, 3, 4, 5, 6});
    Recorder r;
    store.ForEach(Record, &r, {0, 0, 0, 2}, true);
    EXPECT_TRUE(r.visits.empty());
}

namespace {

// A folder holding bucket 1's files of every kind beside look-alikes of
// other buckets and temporary files.
void MakeBucketNeighbours(const TempDir& dir) {
    // Each file holds the single byte "x". Only the names matter: bucket 1's own files sit beside
    // names with other bucket numbers, with a ".tmp" tail, and with a leading character.
    for (const char* name : {"1.dds", "1_u0.ini", "1_u3.ini", "1_u3.titles", "1_w3.places",
                             "11_u3.ini", "21_w3.places", "1_u3.ini.tmp", "2_u1.ini", "x1_u3.ini"})
        std::ofstream(dir / name) << "x";
}

}  // namespace

// Only names of the form bucket, underscore, mark, then anything, ending exactly in the suffix
// match. So 11_u3.ini, 1_u3.ini.tmp and x1_u3.ini are left out. Full paths come back in ascending
// name order, and a missing folder gives an empty list.
TEST(Enumeration, BucketFilesOfNamesOnlyThatBucketsFilesOfOneKind) {
    TempDir dir;
    MakeBucketNeighbours(dir);
    struct Case {
        char mark;
        const char* suffix;
        std::vector<std::string> names;
    };
    const Case cases[] = {
        {'u', ".ini", {"1_u0.ini", "1_u3.ini"}},
        {'u', ".titles", {"1_u3.titles"}},
        {'w', ".places", {"1_w3.places"}},
        {'w', ".ini", {}},
    };
    for (const Case& c : cases) {
        std::vector<std::string> expected;
        for (const std::string& name : c.names) expected.push_back(dir / name);
        EXPECT_EQ(BucketFilesOf(dir.path(), 1, c.mark, c.suffix), expected)
            << c.mark << " " << c.suffix;
    }
    EXPECT_TRUE(BucketFilesOf(dir / "missing", 1, 'u', ".ini").empty());
}

TEST(Enumeration, RemovingBucketFilesLogsEachOneLeftAndRemovesTheRest) {
    TempDir dir;
    MakeBucketNeighbours(dir);
    // A directory named like a page-name file cannot be removed as a file. RemoveBucketFilesOf
    // then returns false and logs that path with its reason, but it still removes the other
    // matching files.
    std::filesystem::create_directories(dir / "1_u7.ini/inside");  // cannot be removed as a file
    LogWatch log;
    EXPECT_FALSE(RemoveBucketFilesOf(dir.path(), 1, 'u', ".ini", "page-name file"));
    EXPECT_NE(log.Added().find("Unable to remove the page-name file " + (dir / "1_u7.ini") + ": "),
              std::string::npos)
        << log.Added();
    for (const char* gone : {"1_u0.ini", "1_u3.ini"})
        EXPECT_FALSE(std::filesystem::exists(dir / gone)) << gone;
    for (const char* kept : {"1.dds", "1_u3.titles", "1_w3.places", "11_u3.ini", "1_u3.ini.tmp",
                             "2_u1.ini", "x1_u3.ini", "1_u7.ini"})
        EXPECT_TRUE(std::filesystem::exists(dir / kept)) << kept;

    // Once the obstacle is gone, a removal in which every match succeeds returns true and adds
    // nothing to the log.
    std::filesystem::remove_all(dir / "1_u7.ini");
    LogWatch quiet;
    EXPECT_TRUE(RemoveBucketFilesOf(dir.path(), 1, 'u', ".titles", "page title file"));
    EXPECT_TRUE(quiet.Added().empty());
    EXPECT_FALSE(std::filesystem::exists(dir / "1_u3.titles"));
}
