// Page records on a real data folder: the first page of a bucket, growth to
// new dictionaries, revisits, forgetting, and the dictionaries the lookup
// drops because they cannot be read.
#include <gtest/gtest.h>

#include <cctype>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "platform/le_coding.h"
#include "services/error_log.h"
#include "services/statistics.h"
#include "store/named_mutex.h"
#include "store/page_name_file.h"
#include "support/index_test_util.h"
#include "support/stepping_clock.h"
#include "support/store_test_util.h"

namespace {

class PageRecordTest : public testing::Test {
  protected:
    void SetUp() override { ASSERT_TRUE(m_context.Built()); }
    IndexContext m_context;
};

// A pages record made by hand: version 1, the keys, then mask number and time.
std::string PagesRecordBytes(const std::vector<std::pair<uint32_t, uint16_t>>& entries) {
    std::string bytes(1, '\1');
    le::PutFixed32(&bytes, static_cast<uint32_t>(entries.size()));
    for (const auto& e : entries) le::PutFixed32(&bytes, e.first);
    for (const auto& e : entries) {
        le::PutFixed16(&bytes, e.second);
        le::PutFixed32(&bytes, static_cast<uint32_t>(CDictionaryMaskTable::CurrentTime()));
    }
    return bytes;
}

TEST_F(PageRecordTest, FirstPageOfAnEmptyBucketStartsGroupZero) {
    const std::string address = "http://first.example/index.html";
    const uint32_t bucket = BucketHash(address.c_str()) % kPageStoreBuckets;

    const IndexedPage page = IndexWords(address, {"alpha", "beta"});

    EXPECT_TRUE(page.saved);
    EXPECT_EQ(page.bucket, bucket);
    EXPECT_EQ(page.group, "u0");
    EXPECT_EQ(page.mask, PageMask::Single(0));
    EXPECT_EQ(PageNameOf(m_context.PageNameFile(bucket, "u0"), 0), address);
    EXPECT_EQ(BucketKeys(bucket), (std::vector<std::string>{"0", "u0"}));  // words record first

    // The pages record, byte for byte: version, one key, number 0 and a time.
    const std::string pages = StoredBytes(bucket, "u0");
    ASSERT_EQ(pages.size(), 15u);
    EXPECT_EQ(pages[0], 1);
    EXPECT_EQ(le::DecodeFixed32(reinterpret_cast<const uint8_t*>(&pages[1])), 1u);
    EXPECT_EQ(le::DecodeFixed32(reinterpret_cast<const uint8_t*>(&pages[5])),
              PageKeyHash(address.c_str()));
    EXPECT_EQ(le::DecodeFixed16(reinterpret_cast<const uint8_t*>(&pages[9])), 0u);

    auto stored = ReadStoredGroup(bucket, "u0");
    ASSERT_TRUE(stored);
    EXPECT_TRUE(Finds(*stored, "alpha", 0));
    EXPECT_TRUE(Finds(*stored, "beta", 0));
    EXPECT_FALSE(Finds(*stored, "gamma", 0));
    // No other bucket was written.
    for (uint32_t b = 0; b < kPageStoreBuckets; ++b)
        if (b != bucket) {
            EXPECT_TRUE(BucketKeys(b).empty()) << b;
        }
}

// Each phase of a page record (finding the page's group, loading or making
// its dictionary, saving it) adds its own time to its own counter, on top of
// what the counter held: with a clock that moves one step per read, one step
// per phase and page, for a new page and a revisit alike.
TEST_F(PageRecordTest, EachPhaseAddsItsTimeToItsOwnCounter) {
    CSteppingClock clock;
    g_findTimeMs = 100;
    g_loadTimeMs = 200;
    g_saveTimeMs = 300;
    constexpr double kStep = CSteppingClock::kStepMs;

    ASSERT_TRUE(IndexWords("http://timed.example/", {"alpha"}).saved);
    EXPECT_DOUBLE_EQ(g_findTimeMs, 100 + kStep);
    EXPECT_DOUBLE_EQ(g_loadTimeMs, 200 + kStep);
    EXPECT_DOUBLE_EQ(g_saveTimeMs, 300 + kStep);

    ASSERT_TRUE(IndexWords("http://timed.example/", {"alpha", "beta"}).saved);  // a revisit
    EXPECT_DOUBLE_EQ(g_findTimeMs, 100 + 2 * kStep);
    EXPECT_DOUBLE_EQ(g_loadTimeMs, 200 + 2 * kStep);
    EXPECT_DOUBLE_EQ(g_saveTimeMs, 300 + 2 * kStep);

    // A record that only reads stores nothing and so times no save.
    {
        CPageRecord reading(*g_pageStore, "http://timed.example/", "r");
        EXPECT_FALSE(reading.Save());
    }
    EXPECT_DOUBLE_EQ(g_findTimeMs, 100 + 3 * kStep);
    EXPECT_DOUBLE_EQ(g_loadTimeMs, 200 + 3 * kStep);
    EXPECT_DOUBLE_EQ(g_saveTimeMs, 300 + 2 * kStep);
}

// One bucket filled past two dictionaries: every page takes the lowest free
// number of the last dictionary with room; revisits of a full dictionary's
// pages keep their place; page-name files map each number to its page.
TEST_F(PageRecordTest, GrowsToNewGroupsAndRevisitsKeepTheirPlace) {
    const uint32_t bucket = 5;
    const std::vector<std::string> addresses =
        AddressesInBucket(bucket, 513, "http://grow.example/p");

    for (size_t i = 0; i < 256; ++i) {
        const IndexedPage page = IndexWords(addresses[i], {"common", LetterWord("own", i)});
        ASSERT_EQ(page.group, "u0") << i;
        ASSERT_EQ(page.mask, PageMask::Single(static_cast<int>(i))) << i;
    }
    // The 255th and 256th pages of the full dictionary come again with other
    // words: same group and number, no new dictionary, old words lose them.
    for (size_t i : {size_t{254}, size_t{255}}) {
        const IndexedPage page = IndexWords(addresses[i], {"common", LetterWord("again", i)});
        EXPECT_EQ(page.group, "u0");
        EXPECT_EQ(page.mask, PageMask::Single(static_cast<int>(i)));
    }
    EXPECT_FALSE(HasKey(bucket, "u1"));
    {
        auto stored = ReadStoredGroup(bucket, "u0");
        ASSERT_TRUE(stored);
        EXPECT_EQ(stored->masks.m_size, 256);
        EXPECT_EQ(stored->FindWord(PageMask::Full(), "common", 6).Count(), 256);
        EXPECT_FALSE(Finds(*stored, LetterWord("own", 254), 254));
        EXPECT_TRUE(Finds(*stored, LetterWord("again", 254), 254));
        EXPECT_TRUE(Finds(*stored, LetterWord("own", 253), 253));
    }

    for (size_t i = 256; i < 513; ++i) {
        const IndexedPage page = IndexWords(addresses[i], {"common", LetterWord("own", i)});
        const std::string group = i < 512 ? "u1" : "u2";
        ASSERT_EQ(page.group, group) << i;
        ASSERT_EQ(page.mask, PageMask::Single(static_cast<int>(i % 256))) << i;
    }
    EXPECT_EQ(BucketKeys(bucket), (std::vector<std::string>{"0", "u0", "1", "u1", "2", "u2"}));
    const struct {
        const char* group;
        size_t first;
        int pages;
    } groups[] = {{"u0", 0, 256}, {"u1", 256, 256}, {"u2", 512, 1}};
    for (const auto& g : groups) {
        auto stored = ReadStoredGroup(bucket, g.group);
        ASSERT_TRUE(stored) << g.group;
        EXPECT_EQ(stored->masks.m_size, g.pages) << g.group;
        const std::string file = m_context.PageNameFile(bucket, g.group);
        for (int n : {0, g.pages - 1}) {
            EXPECT_EQ(stored->masks.PageName(n, CPageNameFile(file)),
                      addresses[g.first + static_cast<size_t>(n)])
                << g.group;
            EXPECT_EQ(MaskOfAddress(*stored, file, addresses[g.first + static_cast<size_t>(n)]),
                      PageMask::Single(n));
        }
    }
    // A revisit of a page of the first, full dictionary still finds it there.
    EXPECT_EQ(IndexWords(addresses[3], {"common"}).group, "u0");
    EXPECT_EQ(IndexWords(addresses[3], {"common"}).mask, PageMask::Single(3));
}

TEST_F(PageRecordTest, RevisitedPageLosesWordsItNoLongerHas) {
    const std::vector<std::string> a = AddressesInBucket(9, 3, "http://revisit.example/");
    IndexWords(a[0], {"shared", "first"});
    IndexWords(a[1], {"shared", "old", "kept"});
    IndexWords(a[2], {"shared", "old"});

    const IndexedPage again = IndexWords(a[1], {"shared", "kept", "new"});
    EXPECT_EQ(again.group, "u0");
    EXPECT_EQ(again.mask, PageMask::Single(1));

    auto stored = ReadStoredGroup(9, "u0");
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored->masks.m_size, 3);
    const struct {
        const char* word;
        std::vector<int> pages;
    } expected[] = {
        {"shared", {0, 1, 2}}, {"old", {2}}, {"kept", {1}}, {"new", {1}}, {"first", {0}}};
    for (const auto& e : expected) {
        PageMask want;
        for (int n : e.pages) want.Set(n);
        EXPECT_EQ(stored->FindWord(PageMask::Full(), e.word,
                                   static_cast<int>(std::string(e.word).size())),
                  want)
            << e.word;
    }
}

TEST_F(PageRecordTest, ForgettingStoredAndUnknownPages) {
    const std::vector<std::string> a = AddressesInBucket(2, 4, "http://forget.example/");
    IndexWords(a[0], {"apple", "pear"});
    IndexWords(a[1], {"apple", "plum"});
    IndexWords(a[2], {"apple"});
    const std::string file = m_context.PageNameFile(2, "u0");

    // A stored page: its number is free, its words lose it, the others stay.
    g_pageStore->ForgetPage(a[1].c_str());
    {
        auto stored = ReadStoredGroup(2, "u0");
        ASSERT_TRUE(stored);
        EXPECT_EQ(stored->masks.m_size, 2);
        EXPECT_FALSE(MaskOfAddress(*stored, file, a[1]).Any());
        PageMask apple = PageMask::Single(0);
        apple.Set(2);
        EXPECT_EQ(stored->FindWord(PageMask::Full(), "apple", 5), apple);
        EXPECT_FALSE(stored->FindWord(PageMask::Full(), "plum", 4).Any());
        EXPECT_EQ(stored->masks.PageName(1, CPageNameFile(file)), "");  // no entry holds 1
    }
    EXPECT_EQ(PageNameOf(file, 1), a[1]);  // the file keeps the name until 1 is reused

    // An unknown page: no page is added.
    const std::string pagesBefore = StoredBytes(2, "u0");
    g_pageStore->ForgetPage(a[3].c_str());
    auto stored = ReadStoredGroup(2, "u0");
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored->masks.m_size, 2);
    EXPECT_FALSE(MaskOfAddress(*stored, file, a[3]).Any());
    EXPECT_EQ(StoredBytes(2, "u0").substr(0, 13),
              pagesBefore.substr(0, 13));  // same count and keys

    // The freed number goes to the next new page.
    EXPECT_EQ(IndexWords(a[3], {"cherry"}).mask, PageMask::Single(1));
    EXPECT_EQ(PageNameOf(file, 1), a[3]);
}

TEST_F(PageRecordTest, ForgettingTheLastPageLeavesAGroupTheNextLookupRemoves) {
    const std::vector<std::string> a = AddressesInBucket(11, 2, "http://last.example/");
    IndexWords(a[0], {"lonely"});
    g_pageStore->ForgetPage(a[0].c_str());
    ASSERT_TRUE(HasKey(11, "u0"));
    EXPECT_EQ(StoredBytes(11, "u0"), std::string("\1\0\0\0\0", 5));

    const IndexedPage next = IndexWords(a[1], {"later"});
    EXPECT_EQ(next.group, "u1");  // u0 was still the highest group seen
    EXPECT_FALSE(HasKey(11, "u0"));
}

// Pages records the lookup cannot use: those without pages are dropped from
// the directory as it meets them; unreadable ones are left as they are (only
// a repair drops them) and the page goes to a new dictionary.
TEST_F(PageRecordTest, LookupDropsEmptyPagesRecordsAndLeavesUnreadableOnes) {
    const uint32_t bucket = 4;
    const std::vector<std::string> a = AddressesInBucket(bucket, 1, "http://lookup.example/");
    const struct {
        const char* key;
        std::string bytes;
    } records[] = {
        {"u0", std::string("\2\0\0\0\0", 5)},          // version 2
        {"u1", std::string("\1\x01\x01\0\0", 5)},      // count 257
        {"u2", std::string("\1\2\0\0\0\1\2\3", 8)},    // two keys announced, one and a half given
        {"u3", std::string("\1\0\0\0\0", 5)},          // no pages
        {"u4", std::string("\1\xFF\xFF\xFF\xFF", 5)},  // count -1
        {"u5", std::string()},                         // no data at all
        {"other", std::string("x")},                   // not a pages record: kept
    };
    for (const auto& r : records) WriteStoredEntry(bucket, r.key, r.bytes);

    const IndexedPage page = IndexWords(a[0], {"survivor"});
    EXPECT_EQ(page.group, "u6");
    EXPECT_EQ(page.mask, PageMask::Single(0));
    EXPECT_EQ(BucketKeys(bucket),
              (std::vector<std::string>{"u0", "u1", "u2", "u4", "u5", "other", "6", "u6"}));
    EXPECT_EQ(StoredBytes(bucket, "u1"), records[1].bytes);
    EXPECT_EQ(StoredBytes(bucket, "other"), "x");
}

// Without the store mutex a page record touches nothing on disk: no bucket
// file, no page-name file, nothing saved.
TEST_F(PageRecordTest, WithoutTheStoreMutexNothingIsWritten) {
    TempDir lockFolder;  // refused by the lock: open to the group
    std::filesystem::permissions(lockFolder.path(), std::filesystem::perms::owner_all |
                                                        std::filesystem::perms::group_read |
                                                        std::filesystem::perms::group_exec);
    std::optional<CMclNamedMutex> unusable;
    {
        ScopedEnv env("XDG_RUNTIME_DIR", lockFolder.path().c_str());
        unusable.emplace(false, StoreMutexName().c_str(), nullptr);
    }
    g_pageStore->UseMutex(*unusable);
    const std::string address = "http://locked.example/";
    const uint32_t bucket = BucketHash(address.c_str()) % kPageStoreBuckets;
    LogWatch log;

    const IndexedPage page = IndexWords(address, {"unlocked"});
    g_pageStore->ForgetPage(address.c_str());

    g_pageStore->UseMutex(g_storeMutex);
    EXPECT_FALSE(page.saved);
    EXPECT_FALSE(page.mask.Any());
    EXPECT_FALSE(std::filesystem::exists(m_context.BucketPath(bucket)));
    EXPECT_TRUE(std::filesystem::is_empty(g_dataFolder));
    EXPECT_NE(log.Added().find("Store lock unavailable"), std::string::npos);
    EXPECT_EQ(log.Added().find("Unable to save"), std::string::npos);
}

// A bucket file that cannot be written: the words record is not stored, so
// the pages record is not written either, and the failure is logged once.
TEST_F(PageRecordTest, UnwritableBucketLogsTheWordsRecordAndStoresNothing) {
    const std::string address = "http://unwritable.example/";
    const uint32_t bucket = BucketHash(address.c_str()) % kPageStoreBuckets;
    std::filesystem::create_directory(m_context.BucketPath(bucket));  // in the file's way
    LogWatch log;

    const IndexedPage page = IndexWords(address, {"nowhere"});

    EXPECT_FALSE(page.saved);
    EXPECT_EQ(page.group, "u0");
    EXPECT_NE(log.Added().find("<br>Unable to save dictionary u0 2718<br>"), std::string::npos);
    EXPECT_EQ(log.Added().find("2710"), std::string::npos);
}

// A dictionary that cannot be read whole is never written back half-read:
// its records are dropped and the page goes to another dictionary with room,
// or to a new one. Each damage is tried when the page is already in the
// damaged dictionary (found) and when the dictionary is only a candidate.
struct Damage {
    const char* name;
    const char* key;  // "0" words record, "u0" pages record
    // Turns the stored bytes into damaged ones.
    std::string (*damage)(const std::string&);
};

const Damage kDamages[] = {
    {"words cut to its header", "0", [](const std::string& s) { return s.substr(0, 5); }},
    {"words short by one byte", "0",
     [](const std::string& s) { return s.substr(0, s.size() - 1); }},
    {"words with version 9", "0", [](const std::string& s) { return "\x09" + s.substr(1); }},
    {"words with a child past the arrays", "0",
     [](const std::string& s) {
         std::string d = s;
         d[6] = '\x7F';  // first slot's child: a huge index
         return d;
     }},
    {"words without data", "0", [](const std::string&) { return std::string(); }},
    {"pages whose numbers are cut", "u0",
     [](const std::string& s) { return s.substr(0, s.size() - 3); }},
};

void PrintTo(const Damage& damage, std::ostream* os) { *os << damage.name; }

class DamagedDictionaryTest : public PageRecordTest, public testing::WithParamInterface<Damage> {};

TEST_P(DamagedDictionaryTest, IsDroppedNotRewritten) {
    const Damage& damage = GetParam();
    const uint32_t bucket = 7;
    const std::vector<std::string> a = AddressesInBucket(bucket, 4, "http://damage.example/");
    IndexWords(a[0], {"zebra", "yak"});
    IndexWords(a[1], {"zebra", "xerus"});
    WriteStoredEntry(bucket, damage.key, damage.damage(StoredBytes(bucket, damage.key)));

    // Found: a[0] sits in the damaged dictionary.
    {
        LogWatch log;
        const IndexedPage page = IndexWords(a[0], {"zebra", "wombat"});
        EXPECT_TRUE(page.saved);
        EXPECT_EQ(page.group, "u1");
        EXPECT_EQ(page.mask, PageMask::Single(0));
        EXPECT_FALSE(HasKey(bucket, "u0"));
        EXPECT_FALSE(HasKey(bucket, "0"));
        auto stored = ReadStoredGroup(bucket, "u1");
        ASSERT_TRUE(stored);
        EXPECT_EQ(stored->masks.m_size, 1);
        EXPECT_TRUE(Finds(*stored, "wombat", 0));
        EXPECT_FALSE(stored->FindWord(PageMask::Full(), "xerus", 5).Any());
        EXPECT_EQ(log.Added().find("Unable to save"), std::string::npos);
    }

    // Candidate: u2 is damaged the same way, u1 (holding a[0]) has room; the
    // new page goes to u1 and u2 is dropped.
    {
        std::string pages = PagesRecordBytes({{0x12345678u, 0}});
        std::string words = StoredBytes(bucket, "1");  // a readable words record
        WriteStoredEntry(bucket, "u2", damage.key[0] == 'u' ? damage.damage(pages) : pages);
        WriteStoredEntry(bucket, "2", damage.key[0] == 'u' ? words : damage.damage(words));

        const IndexedPage page = IndexWords(a[2], {"vole"});
        EXPECT_EQ(page.group, "u1");
        EXPECT_EQ(page.mask, PageMask::Single(1));
        EXPECT_FALSE(HasKey(bucket, "u2"));
        EXPECT_FALSE(HasKey(bucket, "2"));
        auto stored = ReadStoredGroup(bucket, "u1");
        ASSERT_TRUE(stored);
        EXPECT_EQ(stored->masks.m_size, 2);
        EXPECT_TRUE(Finds(*stored, "wombat", 0));
        EXPECT_TRUE(Finds(*stored, "vole", 1));
    }

    // Candidate with no other dictionary to fall back on: a new group.
    {
        const std::string key = damage.key[0] == 'u' ? "u1" : "1";
        WriteStoredEntry(bucket, key, damage.damage(StoredBytes(bucket, key)));
        const IndexedPage page = IndexWords(a[3], {"tapir"});
        EXPECT_EQ(page.group, "u2");
        EXPECT_EQ(page.mask, PageMask::Single(0));
        EXPECT_FALSE(HasKey(bucket, "u1"));
        EXPECT_FALSE(HasKey(bucket, "1"));
        auto stored = ReadStoredGroup(bucket, "u2");
        ASSERT_TRUE(stored);
        EXPECT_EQ(stored->masks.m_size, 1);
        EXPECT_TRUE(Finds(*stored, "tapir", 0));
    }
}

INSTANTIATE_TEST_SUITE_P(Damages, DamagedDictionaryTest, testing::ValuesIn(kDamages),
                         [](const testing::TestParamInfo<Damage>& param) {
                             std::string name;
                             for (const char* p = param.param.name; *p; ++p)
                                 name += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
                             return name;
                         });

}  // namespace
