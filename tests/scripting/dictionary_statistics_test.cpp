// The statistics cells of one dictionary's status row: sizes, average
// frequency, dead weight, and the check of words against the page table.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "dictionary/dictionary.h"
#include "platform/ini_file.h"
#include "platform/le_coding.h"
#include "scripting/dictionary_cells.h"
#include "services/settings.h"
#include "store/body_store.h"
#include "store/page_name_file.h"
#include "store/store_bucket.h"
#include "support/page_store_fixture.h"
#include "support/temp_dir.h"

namespace {

// A cursor on the pages record "u3" of bucket 5 of a store in a temporary
// folder, as the status report's walk hands it over.
class StatisticsTest : public ::testing::Test {
  protected:
    StatisticsTest()
        : m_saved(g_settings), m_store(m_dir.path(), ".dds", 17), m_bucket(m_store, 5u) {
        m_record.key = "u3";
        cursor.bucketNumber = 5;
        cursor.bucket = &m_bucket;
        cursor.keyRecord = &m_record;
        g_settings.StatusReport = 1;
    }
    ~StatisticsTest() override { g_settings = m_saved; }

    std::string Cells(const CDictionary& dictionary) const {
        std::string html = "<tr>";
        AppendDictionaryCells(dictionary, cursor, html);
        EXPECT_EQ(html.rfind("<tr>", 0), 0u) << "the cells are appended";
        return html.substr(4);
    }
    std::string NameFile() const { return m_dir / "5_u3.ini"; }

    EntryCursor cursor;

  private:
    Settings m_saved;
    TempDir m_dir;
    CBodyStore m_store;
    CStoreBucket m_bucket;
    StoreKeyRecord m_record;
};

void Add(CDictionary& d, const char* word, std::initializer_list<int> pages) {
    PageMask mask;
    for (int p : pages) mask.Set(p);
    ASSERT_TRUE(d.AddWord(mask, word, static_cast<int>(std::strlen(word))));
}

TEST_F(StatisticsTest, DictionaryReadFromAnEmptyWordsRecordIsOneDeadArray) {
    static const uint8_t kEmpty[] = {0x01, 0x01, 0x00, 0x00, 0x00, 0x00};
    const uint8_t* p = kEmpty;
    CDictionary d;
    ASSERT_TRUE(d.ReadWords(&p, kEmpty + sizeof kEmpty, PageMask::Full()));
    EXPECT_EQ(Cells(d), "<td>0</td><td>0.00</td><td>0</td><td>1</td><td>0</td><td>1</td>");
}

TEST_F(StatisticsTest, CountsWordsAverageFrequencyLettersAndArrays) {
    struct Case {
        const char* what;
        void (*build)(CDictionary&);
        const char* cells;
    };
    const Case cases[] = {
        {"a on {0,1}, b on {1}",
         [](CDictionary& d) {
             Add(d, "a", {0, 1});
             Add(d, "b", {1});
         },
         "<td>2</td><td>1.50</td><td>2</td><td>1</td><td>0</td><td>0</td>"},
        {"a word stored with an empty mask is a letter and a dead letter, not a word",
         [](CDictionary& d) {
             Add(d, "a", {0});
             Add(d, "b", {});
         },
         "<td>1</td><td>1.00</td><td>2</td><td>1</td><td>1</td><td>0</td>"},
        {"a prefix without pages is a letter but neither a word nor dead",
         [](CDictionary& d) {
             Add(d, "ab", {0, 1, 2});
             Add(d, "ac", {2});
         },
         "<td>2</td><td>2.00</td><td>3</td><td>2</td><td>0</td><td>0</td>"},
        {"words on different numbers of pages",
         [](CDictionary& d) {
             Add(d, "x", {0});
             Add(d, "y", {0});
             Add(d, "z", {0, 1, 2, 3, 4, 5, 6});
         },
         "<td>3</td><td>3.00</td><td>3</td><td>1</td><td>0</td><td>0</td>"},
        {"two thirds",
         [](CDictionary& d) {
             Add(d, "x", {0});
             Add(d, "y", {0});
             Add(d, "z", {});
             Add(d, "zz", {});
             Add(d, "w", {});
             Add(d, "v", {5});
         },
         // W 3 (x, y, v), S 3; z has a child so it is not dead; zz and w are.
         "<td>3</td><td>1.00</td><td>6</td><td>2</td><td>2</td><td>0</td>"},
    };
    for (const Case& c : cases) {
        CDictionary d;
        c.build(d);
        EXPECT_EQ(Cells(d), c.cells) << c.what;
    }
}

TEST_F(StatisticsTest, AverageIsAThirtyTwoBitValueRoundedForDisplay) {
    CDictionary d;
    Add(d, "a", {0, 1});
    Add(d, "b", {0});
    Add(d, "c", {0});
    EXPECT_EQ(Cells(d), "<td>3</td><td>1.33</td><td>3</td><td>1</td><td>0</td><td>0</td>");
}

// Writes the dictionary's words record and reads it into a new dictionary.
std::unique_ptr<CDictionary> RoundTrip(CDictionary& d) {
    std::string bytes;
    d.WriteWords(&bytes, PageMask::Full());
    const uint8_t* p = le::BytesOf(bytes);
    auto back = std::make_unique<CDictionary>();
    EXPECT_TRUE(back->ReadWords(&p, p + bytes.size(), PageMask::Full()));
    return back;
}

TEST_F(StatisticsTest, RemovedPagesLeaveDeadLettersThenDeadArrays) {
    // "ab" on page 2, then page 2 removed: written and read back, the child
    // array keeps a slot with an empty mask (a dead letter); written and
    // read once more, the dead letter is left out and its array is dead.
    CDictionary d;
    Add(d, "ab", {2});
    Add(d, "c", {1});
    d.masks.removed.Set(2);
    auto once = RoundTrip(d);
    EXPECT_EQ(Cells(*once), "<td>1</td><td>1.00</td><td>3</td><td>2</td><td>1</td><td>0</td>");
    auto twice = RoundTrip(*once);
    EXPECT_EQ(Cells(*twice), "<td>1</td><td>1.00</td><td>2</td><td>2</td><td>0</td><td>1</td>");
}

TEST_F(StatisticsTest, CheckCellsOnlyWithBit16) {
    CDictionary d;
    Add(d, "a", {0});
    ASSERT_TRUE(d.masks.AddPage(CPageNameFile(NameFile()), "http://a.example/").Test(0));
    const std::string six = "<td>1</td><td>1.00</td><td>1</td><td>1</td><td>0</td><td>0</td>";
    for (int32_t bits : {0, 1, 2, 3, 15, 0x20}) {
        g_settings.StatusReport = bits;
        EXPECT_EQ(Cells(d), six) << bits;
    }
    for (int32_t bits : {16, 17, 18, 19, 0x7FFFFFFF}) {
        g_settings.StatusReport = bits;
        EXPECT_EQ(Cells(d), six + "<td>/5_u3.ini 0</td><td>0</td><td>0</td>") << bits;
    }
}

TEST_F(StatisticsTest, CheckCellsCountBlankNamesWordOnlyAndTableOnlyNumbers) {
    g_settings.StatusReport = 16;
    CDictionary d;
    // Table: numbers 0, 1, 2 named; 3 added and then its name blanked.
    for (const char* page : {"http://p0/", "http://p1/", "http://p2/", "http://p3/"})
        d.masks.AddPage(CPageNameFile(NameFile()), page);
    ASSERT_TRUE(WriteProfileString(NameFile(), "main", "3", ""));
    // Words carry 0, 1 and 7; 7 has no entry (dict only); 2 and 3 no word
    // carries (index only).
    Add(d, "w", {0, 1});
    Add(d, "v", {7});
    EXPECT_EQ(Cells(d),
              "<td>2</td><td>1.50</td><td>2</td><td>1</td><td>0</td><td>0</td>"
              "<td>/5_u3.ini 1</td><td>1</td><td>2</td>");
}

TEST_F(StatisticsTest, MissingPageNameFileMakesEveryEntryBlank) {
    g_settings.StatusReport = 16;
    CDictionary d;
    const std::string elsewhere = NameFile() + ".other";
    for (const char* page : {"http://p0/", "http://p1/", "http://p2/"})
        d.masks.AddPage(CPageNameFile(elsewhere), page);
    Add(d, "w", {0, 1, 2});
    EXPECT_EQ(Cells(d),
              "<td>1</td><td>3.00</td><td>1</td><td>1</td><td>0</td><td>0</td>"
              "<td>/5_u3.ini 3</td><td>0</td><td>0</td>");
}

TEST_F(StatisticsTest, StatisticsLeaveTheDictionaryUnchanged) {
    g_settings.StatusReport = 16;
    CDictionary d;
    Add(d, "alpha", {0, 4});
    Add(d, "beta", {});
    d.masks.AddPage(CPageNameFile(NameFile()), "http://p0/");
    const std::string first = Cells(d);
    EXPECT_EQ(Cells(d), first);
    EXPECT_EQ(d.FindWord(PageMask::Full(), "alpha", 5), PageMask::Single(0) | PageMask::Single(4));
    EXPECT_EQ(d.masks.m_size, 1);
}

}  // namespace
