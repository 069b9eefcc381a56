// Damaged dictionary records met by a page record: every cut length of a
// pages record and of a words record, and random bytes. The lookup leaves a
// pages record whose page keys it cannot read as it is, drops the dictionary
// it would write to when that cannot be read whole, the page always ends in a dictionary that reads
// back whole, and nothing reads outside its buffers (run under the sanitizers).
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "support/index_test_util.h"
#include "support/store_test_util.h"

namespace {

constexpr uint32_t kBucket = 13;

class RecordDamageTest : public testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(m_context.Built());
        m_pages = AddressesInBucket(kBucket, 4, "http://damaged.example/page");
        IndexWords(m_pages[0], {"harbour", "lighthouse", "harbours"});
        IndexWords(m_pages[1], {"harbour", "keeper"});
        IndexWords(m_pages[2], {"lamp", "keeper", "ships"});
        m_baseline = ReadFileBytes(m_context.BucketPath(kBucket));
        m_pagesRecord = StoredBytes(kBucket, "u0");
        m_wordsRecord = StoredBytes(kBucket, "0");
        ASSERT_EQ(m_pagesRecord.size(), 35u);
    }

    // Puts the bucket back as it was after SetUp, then stores bytes as key.
    void Damage(const std::string& key, const std::string& bytes) {
        WriteFileBytes(m_context.BucketPath(kBucket), m_baseline);
        WriteStoredEntry(kBucket, key, bytes);
    }

    // Indexes page (0: already in u0; 3: new) and checks that it went to a
    // dictionary that reads back whole and holds it with its word.
    IndexedPage IndexAndCheck(size_t page) {
        const IndexedPage indexed = IndexWords(m_pages[page], {"beacon"});
        EXPECT_TRUE(indexed.saved);
        auto stored = ReadStoredGroup(kBucket, indexed.group);
        EXPECT_TRUE(stored) << indexed.group;
        if (stored) {
            EXPECT_EQ(MaskOfAddress(*stored, m_context.PageNameFile(kBucket, indexed.group),
                                    m_pages[page]),
                      indexed.mask);
            EXPECT_TRUE(indexed.mask.Any());
            if (indexed.mask.Any()) {
                EXPECT_TRUE(Finds(*stored, "beacon", indexed.mask.Lowest()));
            }
        }
        return indexed;
    }

    IndexContext m_context;
    std::vector<std::string> m_pages;
    std::vector<uint8_t> m_baseline;
    std::string m_pagesRecord;
    std::string m_wordsRecord;
};

// A pages record cut short never reads. Cut inside its page keys (the first
// 5 + 4 * 3 bytes) the lookup cannot tell its pages and leaves both records
// as they are; cut later the page's dictionary (or the candidate) cannot be
// read whole and both of its records go.
TEST_F(RecordDamageTest, PagesRecordCutAtEveryLength) {
    const size_t keysEnd = 5 + 4 * 3;
    for (size_t cut = 0; cut < m_pagesRecord.size(); ++cut) {
        for (size_t page : {size_t{0}, size_t{3}}) {
            SCOPED_TRACE(testing::Message() << "cut " << cut << " page " << page);
            Damage("u0", m_pagesRecord.substr(0, cut));
            const IndexedPage indexed = IndexAndCheck(page);
            EXPECT_EQ(indexed.group, "u1");
            EXPECT_EQ(indexed.mask, PageMask::Single(0));
            EXPECT_EQ(HasKey(kBucket, "u0"), cut < keysEnd);
            EXPECT_EQ(HasKey(kBucket, "0"), cut < keysEnd);
        }
    }
}

TEST_F(RecordDamageTest, WordsRecordCutAtEveryLength) {
    ASSERT_GT(m_wordsRecord.size(), 40u);
    for (size_t cut = 0; cut < m_wordsRecord.size(); ++cut) {
        // Alternately the page already in u0 (found) and a new page (u0 is
        // the candidate).
        const size_t page = cut % 2 == 0 ? 0 : 3;
        SCOPED_TRACE(testing::Message() << "cut " << cut << " page " << page);
        Damage("0", m_wordsRecord.substr(0, cut));
        const IndexedPage indexed = IndexAndCheck(page);
        EXPECT_EQ(indexed.group, "u1");
        EXPECT_EQ(indexed.mask, PageMask::Single(0));
        EXPECT_FALSE(HasKey(kBucket, "u0"));
        EXPECT_FALSE(HasKey(kBucket, "0"));
    }
}

// Random records, and the real ones with a few bytes changed: whatever the
// lookup makes of them, the page lands in a dictionary that reads whole.
TEST_F(RecordDamageTest, RandomBytesNeverBreakTheIndex) {
    std::mt19937 random(20240611);
    for (int round = 0; round < 160; ++round) {
        const bool pages = round % 2 == 0;
        const std::string& original = pages ? m_pagesRecord : m_wordsRecord;
        std::string bytes;
        if (round % 4 < 2) {
            bytes.resize(random() % 300);
            for (char& c : bytes) c = static_cast<char>(random());
            if (!bytes.empty() && random() % 2) bytes[0] = 1;  // get past the version check
        } else {
            bytes = original;
            for (int k = 0, n = 1 + static_cast<int>(random() % 3); k < n; ++k)
                bytes[random() % bytes.size()] = static_cast<char>(random());
        }
        SCOPED_TRACE(testing::Message() << "round " << round);
        Damage(pages ? "u0" : "0", bytes);
        IndexAndCheck(round % 3 == 0 ? 3 : 0);
    }
}

}  // namespace
