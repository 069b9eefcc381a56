// The two text hashes of the store and the bucket a key falls into.
#include "services/text_hash.h"

#include <gtest/gtest.h>

#include "store/body_store.h"
#include "support/temp_dir.h"

TEST(StoreHash, KnownValues) {
    struct Case {
        const char* text;
        uint32_t bucketHash;
        uint32_t pageKeyHash;
    };
    const Case cases[] = {
        {"", 0u, 0u}, {"abc", 2853781978u, 26499u},  // AA1941DA and 6783
    };
    for (const Case& c : cases) {
        EXPECT_EQ(BucketHash(c.text), c.bucketHash) << c.text;
        EXPECT_EQ(PageKeyHash(c.text), c.pageKeyHash) << c.text;
    }
}

// Bytes of 128 and above count as negative: 61 E9 gives 1529, not 1785.
TEST(StoreHash, HighBytesAreSigned) { EXPECT_EQ(PageKeyHash("\x61\xE9"), 1529u); }

TEST(StoreHash, BucketOfIsHashModuloCount) {
    TempDir dir;
    CBodyStore pages(dir.path(), ".dds", 17);
    CBodyStore terms(dir.path(), ".bds", 1);
    EXPECT_EQ(pages.BucketOf("abc"), 2u);
    EXPECT_EQ(terms.BucketOf("__SEARCHTERMS__"), 0u);
}
