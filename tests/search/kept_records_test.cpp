// Searches keep the words records they looked up (search/words_cache.h),
// the bucket directories they loaded (store/kept_directories.h) and the
// page-name files they read (store/kept_page_names.h). Every change that
// another process makes to the page store between two searches of this
// process is seen by the next one: a page added, a page forgotten, a bucket
// rewritten, cut short or removed, the store cleared, a page-name file
// replaced or removed. The other process is a real child process working on
// the same data folder.
//
// A page captured by this process between two searches (the browsing loop:
// a search opens a page, the page is captured again, the next search goes
// on) costs the next search only the words record the capture wrote, and
// that one is taken as its writer laid it out (store/written_words.h); the
// bucket's other records stay kept (store/bucket_write_log.h). What a search
// reads is still what the file holds: a record damaged on disk after it was
// kept is refused by the next search.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "platform/child_process.h"
#include "search/search_state.h"
#include "search/words_cache.h"
#include "store/kept_directories.h"
#include "store/kept_page_names.h"
#include "store/page_record.h"
#include "store/process_stores.h"
#include "store/words_places_file.h"
#include "store/written_words.h"
#include "support/page_store_fixture.h"

namespace {

// Indexes a page through the page record, as the indexing worker does.
bool IndexPage(const std::string& address, const std::vector<std::string>& words) {
    CPageRecord record(*g_pageStore, address.c_str(), "w");
    CDictionary* dictionary = record.Dictionary();
    if (!dictionary) return false;
    for (const std::string& w : words)
        dictionary->AddWord(record.Mask(), w.data(), static_cast<int>(w.size()));
    return record.Save();
}

// Runs body in a child process and waits for it; true when it succeeded.
bool InOtherProcess(const std::function<bool()>& body) {
    const int pid = platform::StartChildProcess([&] { return body() ? 0 : 1; });
    return pid > 0 && platform::WaitChildProcess(pid) == 0;
}

// Where entry key of bucket lies in its file.
StoreExtent ExtentOf(uint32_t bucket, const std::string& key) {
    CStoreBucket storeBucket(*g_pageStore, bucket);
    const StoreKeyRecord* record = storeBucket.FindKey(key.c_str());
    return record && record->extent ? *record->extent : StoreExtent{};
}

// Overwrites the child of the root block's first item of words record key
// with one past every array, in the file itself (not through a bucket), as
// damage on disk would: the record is then refused. The file's times move
// on by more than their granularity first.
void DamageRootChild(uint32_t bucket, const std::string& key) {
    const StoreExtent extent = ExtentOf(bucket, key);
    ASSERT_GT(extent.size, 10);
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    std::fstream file(g_pageStore->BucketPath(bucket),
                      std::ios::in | std::ios::out | std::ios::binary);
    file.seekp(extent.offset + 5 + 1);
    file.write("\xFF\xFF\xFF\x7F", 4);
    ASSERT_TRUE(file.good());
}

// Run twice: with the words records kept whole, and with every record kept
// without its bytes (as past the budget of a large store), where a search
// reads the blocks of its words from the bucket file.
class KeptRecordsTest : public ::testing::TestWithParam<bool> {
  protected:
    void SetUp() override {
        SearchWordsCache().Clear();
        WrittenWords().Clear();
        if (!GetParam()) SearchWordsCache().SetBudget(0);
    }
    void TearDown() override {
        SearchWordsCache().SetBudget(CWordsCache::kDefaultBudget);
        SearchWordsCache().Clear();
        WrittenWords().Clear();
    }

    // A fresh search for text from the start of the store.
    std::string Find(const std::string& text) {
        CSearchState state;
        state.searchText = text;
        state.FindNextPage();
        return state.foundAddress;
    }

    RuntimeSandbox sandbox;
};

TEST_P(KeptRecordsTest, ARepeatedSearchReadsNoRecordAgain) {
    ASSERT_TRUE(IndexPage("http://kept/one", {"alpha", "beta"}));
    EXPECT_EQ(Find("alpha"), "http://kept/one");
    EXPECT_EQ(Find("gamma"), "");  // a full circle makes the missing bucket files
    EXPECT_EQ(Find("gamma"), "");  // and the next loads each
    const uint64_t reads = SearchWordsCache().Reads();
    const uint64_t nameReads = KeptPageNames().Reads();
    const uint64_t directoryHits = KeptDirectories().Hits();
    EXPECT_EQ(Find("beta alpha"), "http://kept/one");
    EXPECT_EQ(Find("gamma"), "");
    EXPECT_EQ(SearchWordsCache().Reads(), reads) << "the kept record answered";
    EXPECT_EQ(KeptPageNames().Reads(), nameReads) << "the kept page names answered";
    EXPECT_GE(KeptDirectories().Hits(), directoryHits + g_pageStore->BucketCount())
        << "a full circle took every directory from memory";
}

// The page-name file of a found page changed by another process.
TEST_P(KeptRecordsTest, APageNameFileChangedByAnotherProcessIsReadAfresh) {
    const std::string address = "http://kept/named";
    const uint32_t bucket = BucketOfAddress(address);
    const std::string nameFile = PageNameFile(bucket, 0);
    ASSERT_TRUE(IndexPage(address, {"alpha"}));
    struct Case {
        const char* change;
        std::function<bool()> body;
        std::string expected;
    };
    const Case cases[] = {
        {"the name rewritten",
         [&] { return WriteProfileString(nameFile, "main", "0", "http://kept/renamed"); },
         "http://kept/renamed"},
        {"the name rewritten to one of the same length",
         [&] { return WriteProfileString(nameFile, "main", "0", "http://kept/RENAMED"); },
         "http://kept/RENAMED"},
        {"the file removed", [&] { return std::filesystem::remove(nameFile); }, ""},
        {"the file written anew",
         [&] { return WriteProfileString(nameFile, "main", "0", address); }, address},
    };
    for (const Case& c : cases) {
        Find("alpha");  // the file's names are kept
        ASSERT_TRUE(InOtherProcess(c.body)) << c.change;
        EXPECT_EQ(Find("alpha"), c.expected) << c.change;
    }
}

TEST_P(KeptRecordsTest, ChangesByAnotherProcessAreSeenByTheNextSearch) {
    const std::string first = "http://kept/first";
    const uint32_t bucket = BucketOfAddress(first);
    const std::string second = AddressInBucket(bucket, "http://kept/second");
    ASSERT_TRUE(IndexPage(first, {"alpha"}));
    EXPECT_EQ(Find("alpha"), first);
    EXPECT_EQ(Find("gamma"), "");

    // A page added to the same dictionary.
    ASSERT_TRUE(InOtherProcess([&] { return IndexPage(second, {"gamma", "alpha"}); }));
    EXPECT_EQ(Find("gamma"), second);

    // A page forgotten.
    ASSERT_TRUE(InOtherProcess([&] {
        g_pageStore->ForgetPage(second.c_str());
        return true;
    }));
    EXPECT_EQ(Find("gamma"), "");
    EXPECT_EQ(Find("alpha"), first);

    // The bucket's dictionary rewritten with other words.
    ASSERT_TRUE(InOtherProcess([&] {
        PutDictionary(bucket, 0, {{first, {"delta"}}});
        return true;
    }));
    EXPECT_EQ(Find("alpha"), "");
    EXPECT_EQ(Find("delta"), first);

    // The bucket file cut short (to its header and a few bytes: writes leave
    // older ranges in the file, so a cut further on may spare the records
    // in use), then removed.
    const std::string path = g_pageStore->BucketPath(bucket);
    ASSERT_TRUE(InOtherProcess([&] {
        std::filesystem::resize_file(path, 40);
        return true;
    }));
    EXPECT_EQ(Find("delta"), "");
    ASSERT_TRUE(InOtherProcess([&] { return IndexPage(first, {"epsilon"}); }));
    EXPECT_EQ(Find("epsilon"), first);
    ASSERT_TRUE(InOtherProcess([&] { return std::filesystem::remove(path); }));
    EXPECT_EQ(Find("epsilon"), "");

    // The store cleared, then a page of the same address stored again.
    ASSERT_TRUE(InOtherProcess([&] { return IndexPage(first, {"zeta"}); }));
    EXPECT_EQ(Find("zeta"), first);
    ASSERT_TRUE(InOtherProcess([&] { return g_pageStore->Clear(); }));
    EXPECT_EQ(Find("zeta"), "");
    ASSERT_TRUE(InOtherProcess([&] { return IndexPage(first, {"eta"}); }));
    EXPECT_EQ(Find("zeta"), "");
    EXPECT_EQ(Find("eta"), first);
}

// A damaged words record is refused as before, and its messages are logged
// when it is read, not again at each search while it stays as it is.
TEST_P(KeptRecordsTest, ADamagedRecordIsRefusedAtEverySearchAndLoggedOncePerChange) {
    const std::string address = "http://kept/damaged";
    const uint32_t bucket = BucketOfAddress(address);
    ASSERT_TRUE(IndexPage(address, {"alpha"}));
    // The words record with a refused letter (0xFF) added at the front of
    // the root block: readable, logged.
    std::string words = EntryBytes(bucket, "0");
    ASSERT_GE(words.size(), 5u);
    words.insert(5, std::string("\xFF\xFF\xFF\xFF\xFF\x00\xFF", 7));
    PutRawEntry(bucket, "0", words);
    const size_t before = g_errorLog.Text().size();
    EXPECT_EQ(Find("alpha"), address);
    const std::string logged = g_errorLog.Text().substr(before);
    EXPECT_NE(logged.find("corrupted letter"), std::string::npos);
    EXPECT_EQ(Find("alpha"), address);
    EXPECT_EQ(g_errorLog.Text().size(), before + logged.size());
}

TEST_P(KeptRecordsTest, ACaptureCostsTheNextSearchNoRecordRead) {
    const std::string first = "http://loop/first";
    const uint32_t bucket = BucketOfAddress(first);
    PutDictionary(bucket, 1, {{AddressInBucket(bucket, "http://loop/other"), {"beta"}}});
    ASSERT_TRUE(IndexPage(first, {"alpha"}));
    EXPECT_EQ(Find("alpha"), first);
    EXPECT_EQ(Find("nowhere"), "");  // every record of the store is kept now
    const uint64_t reads = SearchWordsCache().Reads();
    const uint64_t taken = SearchWordsCache().TakenFromWriter();

    // The page captured again with a word more, and another page of the
    // same dictionary captured.
    const std::string second = AddressInBucket(bucket, "http://loop/second");
    ASSERT_TRUE(IndexPage(first, {"alpha", "gamma"}));
    EXPECT_EQ(Find("gamma"), first);
    ASSERT_TRUE(IndexPage(second, {"delta", "alpha"}));
    EXPECT_EQ(Find("delta alpha"), second);
    EXPECT_EQ(Find("beta"), AddressInBucket(bucket, "http://loop/other"));
    EXPECT_EQ(Find("nowhere"), "");
    EXPECT_EQ(SearchWordsCache().Reads(), reads) << "no record was read and checked again";
    EXPECT_EQ(SearchWordsCache().TakenFromWriter(), taken + 2);
}

// A word of letters only, one for each i.
std::string WordOf(size_t i) { return std::string("word") + static_cast<char>('a' + i); }

// A search that walks the whole store (it finds nothing) after more
// captures than the writer keeps whole: every record they wrote is still
// taken from its writer, none checked again.
TEST_P(KeptRecordsTest, ManyCapturesCostASearchOfEveryRecordNoRecordRead) {
    std::vector<std::string> pages;
    for (int i = 0; i < 12; ++i) pages.push_back("http://loop/many/" + std::to_string(i));
    for (const std::string& page : pages) ASSERT_TRUE(IndexPage(page, {"alpha"}));
    EXPECT_EQ(Find("nowhere"), "");
    const uint64_t reads = SearchWordsCache().Reads();
    const uint64_t taken = SearchWordsCache().TakenFromWriter();

    for (size_t i = 0; i < pages.size(); ++i)
        ASSERT_TRUE(IndexPage(pages[i], {"alpha", WordOf(i)}));
    EXPECT_EQ(Find("nowhere"), "");
    EXPECT_EQ(SearchWordsCache().Reads(), reads) << "no record was read and checked again";
    EXPECT_GT(SearchWordsCache().TakenFromWriter(), taken + CWrittenWords::kRecentRecords);
    for (size_t i = 0; i < pages.size(); ++i) EXPECT_EQ(Find(WordOf(i)), pages[i]);
}

// A record no longer kept in memory, whose bucket this process wrote since
// its places were saved (a page captured into another dictionary), is taken
// from its places again rather than checked whole; not once another process
// has changed the file, so a record damaged on disk is still refused.
TEST_P(KeptRecordsTest, PlacesAreCarriedAcrossThisProcesssWritesOnly) {
    const std::string first = "http://loop/first";
    const uint32_t bucket = BucketOfAddress(first);
    struct Untouched {
        std::string key, address, word;
    };
    std::vector<Untouched> dictionaries{{"1", AddressInBucket(bucket, "http://loop/b"), "beta"},
                                        {"2", AddressInBucket(bucket, "http://loop/d"), "delta"}};
    for (const Untouched& d : dictionaries)
        PutDictionary(bucket, std::stoi(d.key), {{d.address, {d.word}}});
    ASSERT_TRUE(IndexPage(first, {"alpha"}));
    EXPECT_EQ(Find("nowhere"), "");  // checks every record and saves its places

    SearchWordsCache().Clear();  // as records dropped past the budgets
    std::vector<StoreExtent> before;
    for (const Untouched& d : dictionaries) before.push_back(ExtentOf(bucket, d.key));
    ASSERT_TRUE(IndexPage(first, {"alpha", "gamma"}));
    // The capture wrote one dictionary at most; take one it did not write.
    const size_t kept = ExtentOf(bucket, "1").offset == before[0].offset ? 0 : 1;
    ASSERT_EQ(ExtentOf(bucket, dictionaries[kept].key).offset, before[kept].offset);
    const Untouched& untouched = dictionaries[kept];

    uint64_t reads = SearchWordsCache().Reads();
    const uint64_t fromPlaces = SearchWordsCache().TakenFromPlaces();
    EXPECT_EQ(Find(untouched.word), untouched.address);
    EXPECT_EQ(SearchWordsCache().TakenFromPlaces(), fromPlaces + 1);
    EXPECT_EQ(SearchWordsCache().Reads(), reads) << "it was not checked whole again";
    EXPECT_EQ(Find("gamma"), first);

    SearchWordsCache().Clear();
    DamageRootChild(bucket, untouched.key);
    reads = SearchWordsCache().Reads();
    EXPECT_EQ(Find(untouched.word), "") << "the damaged record is refused";
    EXPECT_GT(SearchWordsCache().Reads(), reads);
}

TEST_P(KeptRecordsTest, AnotherProcessesCaptureIsReadAfresh) {
    const std::string first = "http://loop/first";
    const uint32_t bucket = BucketOfAddress(first);
    ASSERT_TRUE(IndexPage(first, {"alpha"}));
    EXPECT_EQ(Find("alpha"), first);
    const std::string second = AddressInBucket(bucket, "http://loop/second");
    ASSERT_TRUE(InOtherProcess([&] { return IndexPage(second, {"gamma"}); }));
    ASSERT_TRUE(IndexPage(first, {"alpha", "delta"}));  // and this process writes after it
    EXPECT_EQ(Find("gamma"), second);
    EXPECT_EQ(Find("delta"), first);
}

// The record damaged in the file after a search kept it: kept as read by a
// search, as taken from this process's capture, and as carried across a
// capture of another dictionary of the bucket.
TEST_P(KeptRecordsTest, ARecordDamagedOnDiskAfterItWasKeptIsRefused) {
    const std::string address = "http://loop/damaged";
    const uint32_t bucket = BucketOfAddress(address);
    const std::string other = AddressInBucket(bucket, "http://loop/other");
    struct Case {
        const char* kept;
        std::function<void()> before;
    };
    const Case cases[] = {
        {"read by a search", [] {}},
        {"taken from the capture",
         [&] {
             ASSERT_TRUE(IndexPage(address, {"alpha", "beta"}));
         }},
        {"carried across a capture of another dictionary",
         [&] {
             PutDictionary(bucket, 1, {{other, {"beta"}}});
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kept);
        ASSERT_TRUE(g_pageStore->Clear());
        SearchWordsCache().Clear();
        ASSERT_TRUE(IndexPage(address, {"alpha"}));
        WrittenWords().Clear();  // so the search reads the record
        EXPECT_EQ(Find("alpha"), address);
        c.before();
        EXPECT_EQ(Find("alpha"), address);
        const size_t before = g_errorLog.Text().size();
        DamageRootChild(bucket, "0");
        EXPECT_EQ(Find("alpha"), "");
        EXPECT_NE(g_errorLog.Text().find("Damaged dictionary record 0", before), std::string::npos);
    }
}

// A process that keeps nothing yet (a fresh one, or this one with its
// records dropped) takes a sound record from the places a search saved
// beside the bucket file, without checking the record whole, and finds what
// the checked record gives, also once it has read the record's bytes after a
// few searches. Any change to the bucket file makes the places stale, even
// damage with the file's modification time put back, and a damaged places
// file is not taken: the record is then checked whole again.
TEST_P(KeptRecordsTest, AFreshProcessTakesASoundRecordFromItsSavedPlaces) {
    const std::string address = "http://places/one";
    const uint32_t bucket = BucketOfAddress(address);
    const std::string placesFile = WordsPlacesPath(g_pageStore->BucketPath(bucket), "0");
    struct Counts {
        uint64_t reads = 0;
        uint64_t fromPlaces = 0;
    };
    // A search for text with nothing kept, and the records it read and took.
    auto freshFind = [&](const std::string& text, Counts* counts) {
        SearchWordsCache().Clear();
        const uint64_t reads = SearchWordsCache().Reads();
        const uint64_t fromPlaces = SearchWordsCache().TakenFromPlaces();
        const std::string found = Find(text);
        counts->reads = SearchWordsCache().Reads() - reads;
        counts->fromPlaces = SearchWordsCache().TakenFromPlaces() - fromPlaces;
        return found;
    };
    ASSERT_TRUE(IndexPage(address, {"alpha", "beta"}));
    WrittenWords().Clear();
    Counts counts;
    EXPECT_EQ(freshFind("alpha", &counts), address);
    EXPECT_EQ(counts.reads, 1u) << "checked whole, its places saved";
    ASSERT_TRUE(std::filesystem::exists(placesFile));

    ASSERT_TRUE(InOtherProcess([&] {
        Counts inChild;
        const bool found = freshFind("beta alpha", &inChild) == address;
        const bool none = freshFind("gamma", &inChild) == "";
        return found && none && inChild.reads == 0 && inChild.fromPlaces == 1;
    })) << "another process takes the places";
    EXPECT_EQ(freshFind("beta", &counts), address);
    EXPECT_EQ(counts.reads, 0u);
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(Find(i % 2 ? "alpha beta" : "alphab"), i % 2 ? address : "");
    EXPECT_EQ(Find("beta"), address) << "with the record's bytes read after a few searches";

    // A page added by another process: its places are stale.
    const std::string second = AddressInBucket(bucket, "http://places/two");
    ASSERT_TRUE(InOtherProcess([&] { return IndexPage(second, {"gamma"}); }));
    EXPECT_EQ(freshFind("gamma", &counts), second);
    EXPECT_EQ(counts.reads, 1u);
    EXPECT_EQ(freshFind("gamma", &counts), second);
    EXPECT_EQ(counts.reads, 0u) << "saved anew";

    // The places file damaged: not taken, and saved anew.
    {
        std::fstream file(placesFile, std::ios::in | std::ios::out | std::ios::binary);
        file.seekp(60);
        file.put('\x5A');
        ASSERT_TRUE(file.good());
    }
    EXPECT_EQ(freshFind("alpha", &counts), address);
    EXPECT_EQ(counts.reads, 1u) << "a damaged places file is not taken";
    EXPECT_EQ(freshFind("alpha", &counts), address);
    EXPECT_EQ(counts.reads, 0u);

    // The record damaged on disk with the file's modification time put back.
    const std::string path = g_pageStore->BucketPath(bucket);
    const auto modified = std::filesystem::last_write_time(path);
    DamageRootChild(bucket, "0");
    std::filesystem::last_write_time(path, modified);
    const size_t before = g_errorLog.Text().size();
    EXPECT_EQ(freshFind("alpha", &counts), "");
    EXPECT_EQ(counts.reads, 1u);
    EXPECT_NE(g_errorLog.Text().find("Damaged dictionary record 0", before), std::string::npos);

    // Clearing the store removes the places files.
    ASSERT_TRUE(g_pageStore->Clear());
    EXPECT_FALSE(std::filesystem::exists(placesFile));
}

INSTANTIATE_TEST_SUITE_P(WholeOrPlaces, KeptRecordsTest, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& param) {
                             return param.param ? "WholeRecords" : "BlockPlacesOnly";
                         });

}  // namespace
