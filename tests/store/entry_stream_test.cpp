// Entry streams: collecting and storing written bytes, reading an entry from
// its bucket file, and the all-or-nothing memory reader.
#include "store/entry_stream.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <thread>

#include "host/runtime_context.h"
#include "store/body_store.h"
#include "store/named_mutex.h"
#include "store/store_bucket.h"
#include "support/store_test_util.h"
#include "support/temp_dir.h"

namespace {

std::optional<std::string> ReadBack(CBodyStore& store, const std::string& key) {
    CStoreBucket bucket(store, key.c_str());
    std::string data;
    if (!bucket.ReadEntry(key.c_str(), &data)) return std::nullopt;
    return data;
}

// Whether another thread is shut out of the store mutex right now.
bool OtherThreadIsShutOut() {
    uint32_t result = 0;
    std::thread other([&] {
        result = g_storeMutex.Wait(0);
        if (result == CMclNamedMutex::kWaitObject0) g_storeMutex.Release();
    });
    other.join();
    return result == CMclNamedMutex::kWaitTimeout;
}

// Another thread takes and releases the store mutex. It waits without limit,
// since other programs may hold the mutex for a moment; if this thread kept
// it, the test would hang and be stopped by its time limit.
bool OtherThreadGetsIt() {
    uint32_t result = 0;
    std::thread other([&] {
        result = g_storeMutex.Wait(CMclNamedMutex::kInfinite);
        if (result == CMclNamedMutex::kWaitObject0) g_storeMutex.Release();
    });
    other.join();
    return result == CMclNamedMutex::kWaitObject0;
}

}  // namespace

TEST(EntryStream, ThreeItemsOfFourBytesStoreTwelveBytes) {
    TempDir dir;
    CBodyStore store(dir.path(), ".dds", 17);
    CEntryStream stream(store, "12", "wb");
    const uint32_t items[3] = {0x04030201, 0x08070605, 0x0C0B0A09};
    EXPECT_EQ(stream.Write(items, 4, 3), 3u);
    stream.Close();
    std::string expected;
    for (int i = 1; i <= 12; ++i) expected += static_cast<char>(i);
    EXPECT_EQ(ReadBack(store, "12"), expected);
}

TEST(EntryStream, BufferGrowsToPositionPlusBytesPlus1000) {
    TempDir dir;
    CBodyStore store(dir.path(), ".bds", 1);
    CEntryStream stream(store, "grow", "w");
    EXPECT_EQ(stream.Capacity(), 10000u);
    std::string written;
    for (int i = 0; i < 10000; ++i) {
        const char byte = static_cast<char>(i * 7);
        ASSERT_EQ(stream.Write(&byte, 1, 1), 1u);
        written += byte;
    }
    EXPECT_EQ(stream.Capacity(), 10000u);
    const char last = 'z';
    ASSERT_EQ(stream.Write(&last, 1, 1), 1u);
    written += last;
    EXPECT_EQ(stream.Capacity(), 11001u);
    stream.Close();
    EXPECT_EQ(ReadBack(store, "grow"), written);
}

TEST(EntryStream, WriteStreamTakesTheMutexOnlyInClose) {
    TempDir dir;
    CBodyStore store(dir.path(), ".bds", 1);
    CEntryStream stream(store, "k", "w");
    ASSERT_EQ(stream.Write("abc", 1, 3), 3u);
    EXPECT_TRUE(OtherThreadGetsIt());
    stream.Close();
    EXPECT_TRUE(OtherThreadGetsIt());
    EXPECT_EQ(ReadBack(store, "k"), "abc");
}

TEST(EntryStream, DestroyWithoutCloseStoresNothing) {
    TempDir dir;
    CBodyStore store(dir.path(), ".bds", 1);
    {
        CEntryStream stream(store, "fresh", "w");
        stream.Write("lost", 1, 4);
    }
    EXPECT_EQ(ReadBack(store, "fresh"), std::nullopt);
    {
        CEntryStream first(store, "kept", "w");
        first.Write("old", 1, 3);
        first.Close();
        CEntryStream second(store, "kept", "w");
        second.Write("new!", 1, 4);
    }
    EXPECT_EQ(ReadBack(store, "kept"), "old");
}

// A Write whose size would pass 4 GiB fails; the stream then stores nothing
// rather than a cut-off entry.
TEST(EntryStream, OversizedWriteFailsAndStoresNothing) {
    TempDir dir;
    CBodyStore store(dir.path(), ".bds", 1);
    {
        CEntryStream first(store, "k", "w");
        first.Write("whole", 1, 5);
        first.Close();
    }
    CEntryStream stream(store, "k", "w");
    EXPECT_EQ(stream.Write("x", 1, 1), 1u);
    EXPECT_EQ(stream.Write("x", 0x10000, 0x10000), 0u);
    stream.Close();
    EXPECT_EQ(ReadBack(store, "k"), "whole");
}

TEST(EntryStream, ReadStreamReadsItemsInOrderAndHoldsTheMutex) {
    TempDir dir;
    CBodyStore store(dir.path(), ".bds", 1);
    {
        CStoreBucket bucket(store, 0u);
        const uint16_t values[3] = {7, 8, 9};
        ASSERT_EQ(bucket.WriteEntry("before", "xxxx", 4), kStatusEntryWritten);
        ASSERT_EQ(bucket.WriteEntry("k", values, sizeof values), kStatusEntryWritten);
        ASSERT_EQ(bucket.WriteEntry("after", "yyyy", 4), kStatusEntryWritten);
    }
    CEntryStream stream(store, "k", "r");
    EXPECT_TRUE(OtherThreadIsShutOut());
    std::vector<uint16_t> read;
    uint16_t value = 0;
    while (!stream.AtEnd()) {
        ASSERT_EQ(stream.Read(&value, 2, 1), 1u);
        read.push_back(value);
    }
    EXPECT_EQ(read, (std::vector<uint16_t>{7, 8, 9}));
    EXPECT_EQ(stream.Position(), 6u);
    stream.Close();
    EXPECT_TRUE(OtherThreadGetsIt());
}

// Reads stop at the entry's end: only whole items inside the entry are read,
// never the bytes of the entry stored after it.
TEST(EntryStream, ReadStopsAtTheEntryEnd) {
    TempDir dir;
    CBodyStore store(dir.path(), ".bds", 1);
    {
        CStoreBucket bucket(store, 0u);
        ASSERT_EQ(bucket.WriteEntry("six", "ABCDEF", 6), kStatusEntryWritten);
        ASSERT_EQ(bucket.WriteEntry("next", "GHIJKL", 6), kStatusEntryWritten);
    }
    CEntryStream stream(store, "six", "r");
    char buffer[8] = {};
    EXPECT_EQ(stream.Read(buffer, 4, 2), 1u);
    EXPECT_EQ(std::string(buffer, 4), "ABCD");
    EXPECT_EQ(stream.Read(buffer, 4, 1), 0u);
    EXPECT_EQ(stream.Read(buffer, 2, 5), 1u);
    EXPECT_EQ(std::string(buffer, 2), "EF");
    EXPECT_TRUE(stream.AtEnd());
}

TEST(EntryStream, AbsentKeyReadsEmptyAndLeavesTheFileAlone) {
    TempDir dir;
    CBodyStore terms(dir.path(), ".bds", 1);
    { CStoreBucket make(terms, 0u); }
    const auto before = ReadFileBytes(dir / "0.bds");
    {
        CEntryStream stream(terms, "__SEARCHTERMS__", "r");
        EXPECT_TRUE(stream.AtEnd());
        char buffer[4];
        EXPECT_EQ(stream.Read(buffer, 1, 4), 0u);
        stream.Close();
    }
    EXPECT_EQ(ReadFileBytes(dir / "0.bds"), before);
}
