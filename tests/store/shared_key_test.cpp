// Pages whose addresses share a page key in one bucket: each keeps an entry
// of its own (the next free key by the probe), its words stay its own, and
// capturing or forgetting it again finds that entry by its name.
#include <gtest/gtest.h>

#include <filesystem>
#include <set>

#include "store/page_key_probe.h"
#include "support/colliding_addresses.h"
#include "support/index_test_util.h"

namespace {

struct StoredPage {
    uint32_t key = 0;
    int maskNumber = -1;
};

class SharedKeyTest : public testing::Test {
  protected:
    void SetUp() override { ASSERT_TRUE(m_context.Built()); }

    static uint32_t BucketOf(const std::string& address) {
        return g_pageStore->BucketOf(address.c_str());
    }

    // Where address is held in the bucket's dictionary u0, by its name in the
    // page-name file; every entry of that name is counted.
    StoredPage Find(const std::string& address, int* entries = nullptr) const {
        const uint32_t bucket = BucketOf(address);
        auto stored = ReadStoredGroup(bucket, "u0");
        StoredPage found;
        if (entries) *entries = 0;
        if (!stored) return found;
        for (const auto& entry : stored->masks.entries) {
            if (PageNameOf(m_context.PageNameFile(bucket, "u0"), entry->maskNumber) != address)
                continue;
            found = {entry->pageKey, entry->maskNumber};
            if (entries) ++*entries;
        }
        return found;
    }

    bool HasWord(const std::string& address, const std::string& word) const {
        auto stored = ReadStoredGroup(BucketOf(address), "u0");
        const StoredPage page = Find(address);
        return stored && page.maskNumber >= 0 && Finds(*stored, word, page.maskNumber);
    }

    size_t PageCount(uint32_t bucket) const {
        auto stored = ReadStoredGroup(bucket, "u0");
        return stored ? stored->masks.entries.size() : 0;
    }

    IndexContext m_context;
};

TEST_F(SharedKeyTest, DocumentationPairKeepsBothPages) {
    const std::string a = kCollidingDocumentationPair[0], b = kCollidingDocumentationPair[1];
    ASSERT_EQ(PageKeyHash(a.c_str()), PageKeyHash(b.c_str()));
    ASSERT_EQ(BucketOf(a), BucketOf(b));
    const uint32_t key = PageKeyHash(a.c_str());

    ASSERT_TRUE(IndexWords(a, {"valarray", "gslice"}).saved);
    ASSERT_TRUE(IndexWords(b, {"slicearray", "stride"}).saved);
    EXPECT_EQ(PageCount(BucketOf(a)), 2u);
    EXPECT_EQ(Find(a).key, key);
    EXPECT_EQ(Find(b).key, NextProbeKey(key));
    EXPECT_TRUE(HasWord(a, "gslice"));
    EXPECT_FALSE(HasWord(a, "stride"));
    EXPECT_TRUE(HasWord(b, "stride"));
    EXPECT_FALSE(HasWord(b, "gslice"));

    // Captured again, each page replaces its own words and no other's.
    ASSERT_TRUE(IndexWords(b, {"slicearray", "mask"}).saved);
    ASSERT_TRUE(IndexWords(a, {"valarray", "apply"}).saved);
    int entries = 0;
    for (const std::string& address : {a, b}) {
        Find(address, &entries);
        EXPECT_EQ(entries, 1) << address;
    }
    EXPECT_TRUE(HasWord(a, "apply"));
    EXPECT_FALSE(HasWord(a, "gslice"));
    EXPECT_TRUE(HasWord(b, "mask"));
    EXPECT_FALSE(HasWord(b, "stride"));
    EXPECT_TRUE(HasWord(b, "slicearray"));
    EXPECT_FALSE(HasWord(a, "slicearray"));
}

// A chain of pages on one key: forgetting one in the middle leaves a gap
// that the pages after it are still found across, by capture and by forget.
TEST_F(SharedKeyTest, GeneratedChainSurvivesForgettingAndCapturingAgain) {
    const std::vector<std::string> pages = CollidingAddresses("http://chain.example/", "/", 5);
    ASSERT_EQ(pages.size(), 5u);
    const uint32_t bucket = BucketOf(pages[0]);
    std::set<uint32_t> keys;
    for (size_t i = 0; i < pages.size(); ++i) {
        ASSERT_TRUE(IndexWords(pages[i], {LetterWord("own", i)}).saved);
        keys.insert(Find(pages[i]).key);
    }
    EXPECT_EQ(keys.size(), pages.size());
    EXPECT_EQ(PageCount(bucket), pages.size());

    g_pageStore->ForgetPage(pages[1].c_str());
    EXPECT_EQ(PageCount(bucket), pages.size() - 1);
    EXPECT_EQ(Find(pages[1]).maskNumber, -1);

    for (size_t i : {size_t{3}, size_t{4}, size_t{2}}) {
        const StoredPage before = Find(pages[i]);
        ASSERT_TRUE(IndexWords(pages[i], {LetterWord("again", i)}).saved);
        int entries = 0;
        const StoredPage after = Find(pages[i], &entries);
        EXPECT_EQ(entries, 1) << pages[i];
        EXPECT_EQ(after.key, before.key) << pages[i];
        EXPECT_TRUE(HasWord(pages[i], LetterWord("again", i)));
        EXPECT_FALSE(HasWord(pages[i], LetterWord("own", i)));
    }
    EXPECT_EQ(PageCount(bucket), pages.size() - 1);

    g_pageStore->ForgetPage(pages[4].c_str());
    EXPECT_EQ(Find(pages[4]).maskNumber, -1);
    for (size_t i : {size_t{0}, size_t{2}, size_t{3}})
        EXPECT_GE(Find(pages[i]).maskNumber, 0) << pages[i];

    // The forgotten page comes back under a free key of its probe.
    ASSERT_TRUE(IndexWords(pages[1], {"back"}).saved);
    EXPECT_TRUE(HasWord(pages[1], "back"));
    EXPECT_EQ(PageCount(bucket), pages.size() - 1);
}

// A page whose name is gone from its page-name file is still found under its
// own key, and capturing it writes its name again, so that a colliding
// address then gets an entry of its own.
TEST_F(SharedKeyTest, PageWithoutNameIsFoundUnderItsOwnKey) {
    const std::vector<std::string> pages = CollidingAddresses("http://unnamed.example/", "", 2);
    ASSERT_EQ(pages.size(), 2u);
    ASSERT_TRUE(IndexWords(pages[0], {"first"}).saved);
    const uint32_t bucket = BucketOf(pages[0]);
    std::filesystem::remove(m_context.PageNameFile(bucket, "u0"));

    const IndexedPage again = IndexWords(pages[0], {"second"});
    EXPECT_EQ(again.mask, PageMask::Single(0));
    EXPECT_EQ(PageCount(bucket), 1u);
    EXPECT_EQ(PageNameOf(m_context.PageNameFile(bucket, "u0"), 0), pages[0]);
    const IndexedPage other = IndexWords(pages[1], {"third"});
    EXPECT_EQ(other.mask, PageMask::Single(1));
    EXPECT_EQ(PageCount(bucket), 2u);
}

}  // namespace
