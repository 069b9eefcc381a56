// CDictionaryMaskTable: handing out mask numbers, the page-name file,
// removal and expiry; RangeMask.
#include "dictionary/page_table.h"

#include <gtest/gtest.h>

#include <climits>
#include <string>

#include "platform/ini_file.h"
#include "services/settings.h"
#include "services/text_hash.h"
#include "store/page_name_file.h"
#include "support/temp_dir.h"

namespace {

std::string Msg(const std::string& text) { return "<br>" + text + "<br>"; }

// Restores PageExpirySeconds after a test that changes it.
class ExpiryGuard {
  public:
    ExpiryGuard() : m_saved(g_settings.PageExpirySeconds) {}
    ~ExpiryGuard() { g_settings.PageExpirySeconds = m_saved; }

  private:
    int32_t m_saved;
};

// Bypasses AddPage: the entry is pushed with m_size set to match and no page-name file is written.
void AddEntry(CDictionaryMaskTable& t, uint16_t number, uint32_t key, int32_t time = 0) {
    auto e = std::make_unique<CDictionaryMask>();
    e->maskNumber = number;
    e->pageKey = key;
    e->time = time;
    t.entries.push_back(std::move(e));
    t.m_size = static_cast<int32_t>(t.entries.size());
}

std::string PageFileValue(const std::string& file, int number) {
    return GetProfileString(file, "main", std::to_string(number), "<none>", 4000);
}

}  // namespace

// AddPage hands out 0 and then 1, writes each name under its number in the file and keys the entry
// by PageKeyHash of the name; an unknown key gives an empty mask.
TEST(PageTable, NumbersAreHandedOutLowestFirst) {
    TempDir dir;
    const std::string file = dir / "3_u0.ini";
    CDictionaryMaskTable t;
    EXPECT_TRUE(t.IsEmpty());
    EXPECT_TRUE(t.AddPage(CPageNameFile(file), "http://one/") == PageMask::Single(0));
    EXPECT_TRUE(t.AddPage(CPageNameFile(file), "http://two/") == PageMask::Single(1));
    EXPECT_EQ(t.m_size, 2);
    EXPECT_FALSE(t.IsEmpty());
    EXPECT_EQ(PageFileValue(file, 0), "http://one/");
    EXPECT_EQ(PageFileValue(file, 1), "http://two/");
    EXPECT_EQ(t.FindByKey(PageKeyHash("http://two/")), 1);
    EXPECT_TRUE(t.MaskForKey(PageKeyHash("http://two/")) == PageMask::Single(1));
    EXPECT_FALSE(t.MaskForKey(PageKeyHash("http://three/")).Any());
    EXPECT_EQ(t.PageName(1, CPageNameFile(file)), "http://two/");
    const int32_t before = CDictionaryMaskTable::CurrentTime();
    EXPECT_LE(before - t.entries[1]->time, 1) << "new entries carry the current time";
}

// With 0, 1 and 3 taken, the lowest free number comes first: 2, then 4.
TEST(PageTable, GapsAreFilledFirst) {
    TempDir dir;
    CDictionaryMaskTable t;
    for (uint16_t n : {0, 1, 3}) AddEntry(t, n, 100 + n);
    EXPECT_TRUE(t.AddPage(CPageNameFile(dir / "f.ini"), "x") == PageMask::Single(2));
    EXPECT_TRUE(t.AddPage(CPageNameFile(dir / "f.ini"), "y") == PageMask::Single(4));
}

// RemoveAt marks 0 in removed and shifts later entries down; the file keeps "p0", but PageName
// goes by the entries, so it returns "". Adding again reuses 0, clears its removed bit and
// overwrites the file.
TEST(PageTable, RemovedNumberIsReusedAndItsFileKeyOverwritten) {
    TempDir dir;
    const std::string file = dir / "0_u1.ini";
    CDictionaryMaskTable t;
    for (const char* name : {"p0", "p1", "p2"}) t.AddPage(CPageNameFile(file), name);
    t.RemoveAt(0);
    EXPECT_TRUE(t.removed == PageMask::Single(0));
    EXPECT_EQ(t.m_size, 2);
    EXPECT_EQ(t.entries[0]->maskNumber, 1) << "later entries move down";
    EXPECT_EQ(t.PageName(0, CPageNameFile(file)), "")
        << "no entry holds 0 even though the file still does";
    EXPECT_EQ(PageFileValue(file, 0), "p0");

    EXPECT_TRUE(t.AddPage(CPageNameFile(file), "new") == PageMask::Single(0));
    EXPECT_FALSE(t.removed.Any());
    EXPECT_EQ(PageFileValue(file, 0), "new");
    EXPECT_EQ(t.PageName(0, CPageNameFile(file)), "new");
}

// Numbers 0 to 255 are all taken, so AddPage logs, returns an empty mask and leaves the table and
// file unchanged.
TEST(PageTable, FullTableRefusesWithMessage) {
    TempDir dir;
    CDictionaryMaskTable t;
    for (int n = 0; n < 256; ++n) AddEntry(t, static_cast<uint16_t>(n), static_cast<uint32_t>(n));
    EXPECT_FALSE(t.HasRoom());
    LogWatch watch;
    EXPECT_FALSE(t.AddPage(CPageNameFile(dir / "f.ini"), "one too many").Any());
    EXPECT_EQ(watch.Added(), Msg("Bad mask created 256 m_size=256 311"));
    EXPECT_EQ(t.m_size, 256);
    EXPECT_EQ(t.entries.size(), 256u);
    EXPECT_EQ(GetProfileString(dir / "f.ini", "main", "256", "<none>", 100), "<none>");
}

// An entry expires when now minus time, taken with 32-bit wrap, is above the setting: INT32_MIN+10
// minus INT32_MAX-20 wraps to 31, and INT32_MAX minus INT32_MIN to -1. Forcing always expires.
TEST(PageTable, ExpiryIsStrictlyMoreThanTheSetting) {
    ExpiryGuard guard;
    struct Case {
        int32_t expiry;
        int32_t now;
        int32_t time;
        bool expired;
    };
    const Case cases[] = {
        {15552000, 1700000000, 1700000000 - 15552000, false},
        {15552000, 1700000000, 1700000000 - 15552001, true},
        {15552000, 1700000000, 1700000000, false},
        {15552000, 1700000000, 1700000000 + 5000, false},  // created in the future
        {0, 1000, 1000, false},                            // now - time = 0 is not > 0
        {0, 1000, 999, true},
        {-1, 1000, 1000, true},                        // a negative setting expires everything
        {100, INT32_MIN + 10, INT32_MAX - 20, false},  // across the 2038 wrap: 31 seconds old
        {30, INT32_MIN + 10, INT32_MAX - 20, true},
        {15552000, INT32_MAX, INT32_MIN, false},  // the difference wraps to -1
    };
    for (const Case& c : cases) {
        g_settings.PageExpirySeconds = c.expiry;
        CDictionaryMaskTable t;
        t.now = c.now;
        CDictionaryMask e;
        e.time = c.time;
        EXPECT_EQ(t.IsExpired(e, false), c.expired)
            << c.now << " - " << c.time << " vs " << c.expiry;
        EXPECT_TRUE(t.IsExpired(e, true));
    }
}

// RemovePage hashes the name: an unknown name fails even when forced; "fresh" is 50 seconds old,
// under the 100 setting, so it needs forcing, while "old" at 1000 goes unforced; Clear empties
// removed.
TEST(PageTable, RemovePageNeedsAKnownExpiredOrForcedEntry) {
    ExpiryGuard guard;
    g_settings.PageExpirySeconds = 100;
    CDictionaryMaskTable t;
    t.now = 10000;
    AddEntry(t, 4, PageKeyHash("fresh"), 9950);
    AddEntry(t, 5, PageKeyHash("old"), 9000);
    EXPECT_FALSE(t.RemovePage("unknown", true));
    EXPECT_FALSE(t.RemovePage("fresh", false));
    EXPECT_EQ(t.m_size, 2);
    EXPECT_TRUE(t.RemovePage("old", false));
    EXPECT_TRUE(t.RemovePage("fresh", true));
    EXPECT_TRUE(t.IsEmpty());
    EXPECT_TRUE(t.removed == (PageMask::Single(4) | PageMask::Single(5)));
    t.Clear();
    EXPECT_FALSE(t.removed.Any());
}

// PageName returns at most 3999 characters; a missing file gives "".
TEST(PageTable, PageNameIsCutTo3999Characters) {
    TempDir dir;
    const std::string file = dir / "f.ini";
    CDictionaryMaskTable t;
    const std::string longName = "http://x/" + std::string(5000, 'a');
    t.AddPage(CPageNameFile(file), longName.c_str());
    EXPECT_EQ(t.PageName(0, CPageNameFile(file)), longName.substr(0, 3999));
    EXPECT_EQ(t.PageName(0, CPageNameFile(dir / "missing.ini")), "");
}

// Side 1 gives n+1 to 255, side 0 gives 0 to n, and any other side gives all pages; n is clamped,
// so -1 with side 1 is full, and 1000 with side 0 is full while with side 1 it is empty.
TEST(RangeMask, Table) {
    struct Case {
        int32_t n, side;
        int first, last;  // expected inclusive range; first > last for empty
    };
    const Case cases[] = {
        {5, 1, 6, 255},   {5, 0, 0, 5},         {5, 2, 0, 255},       {255, 1, 1, 0},
        {-1, 1, 0, 255},  {-1, 0, 1, 0},        {254, 1, 255, 255},   {0, 0, 0, 0},
        {0, 1, 1, 255},   {255, 0, 0, 255},     {1000, 0, 0, 255},    {1000, 1, 1, 0},
        {-7, 1, 0, 255},  {INT32_MIN, 0, 1, 0}, {INT32_MAX, 1, 1, 0}, {7, -1, 0, 255},
        {31, 0, 0, 31},   {31, 1, 32, 255},     {32, 0, 0, 32},       {63, 1, 64, 255},
        {223, 0, 0, 223}, {224, 1, 225, 255},
    };
    for (const Case& c : cases) {
        const PageMask m = RangeMask(c.n, c.side);
        for (int i = 0; i < 256; ++i)
            ASSERT_EQ(m.Test(i), i >= c.first && i <= c.last)
                << "RangeMask(" << c.n << ", " << c.side << ") bit " << i;
    }
}
