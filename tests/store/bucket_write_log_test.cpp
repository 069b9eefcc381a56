// The bucket write log (store/bucket_write_log.h): what was read from a
// bucket file is vouched for only across this process's writes that missed
// it, and only up to the state the log last saw the file in.
#include "store/bucket_write_log.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(BucketWriteLogTest, VouchesOnlyForBytesNoWriteTouched) {
    CBucketWriteLog log;
    const std::string path = "/bucket";
    BucketState s1, s2, s3;
    s1.stamp = {1, 2, 100, 10, 10};
    s2.stamp = {1, 2, 120, 20, 20};
    s3.stamp = {1, 2, 120, 30, 30};
    s2.saveCounter = 1;
    const uint64_t read = log.Loaded(path, s1);
    EXPECT_TRUE(log.Unchanged(path, read, s1, 40, 10));
    EXPECT_FALSE(log.Unchanged(path, read, s2, 40, 10)) << "a state the log never saw";

    log.WillWrite(path, s1.stamp);
    log.Writes(path, 50, 10);
    EXPECT_FALSE(log.Unchanged(path, read, s1, 40, 5)) << "a write not yet left";
    log.Left(path, s2);
    struct Case {
        int64_t offset, size;
        bool unchanged;
    };
    for (const Case& c : {Case{40, 10, true}, Case{40, 11, false}, Case{59, 5, false},
                          Case{60, 5, true}, Case{0, 100, false}}) {
        EXPECT_EQ(log.Unchanged(path, read, s2, c.offset, c.size), c.unchanged)
            << c.offset << "+" << c.size;
    }
    EXPECT_EQ(log.Loaded(path, s2), log.Position(path)) << "the state it was left in: no event";

    // Another process's write: a state the log did not leave the file in.
    const uint64_t afterLeft = log.Position(path);
    log.Loaded(path, s3);
    EXPECT_FALSE(log.Unchanged(path, afterLeft, s3, 40, 10));
    EXPECT_FALSE(log.Unchanged(path, read, s3, 40, 10));
    const uint64_t reread = log.Position(path);
    EXPECT_TRUE(log.Unchanged(path, reread, s3, 40, 10));

    // A write that finds the file other than the log last saw it.
    log.WillWrite(path, s1.stamp);
    log.Writes(path, 0, 1);
    log.Left(path, s2);
    EXPECT_FALSE(log.Unchanged(path, reread, s2, 40, 10));
}

// Places saved in an earlier state of the file are vouched for from that
// state's mark, and no longer once the file changed in a way this process
// did not write.
TEST(BucketWriteLogTest, FindsTheMarkOfAnEarlierState) {
    CBucketWriteLog log;
    const std::string path = "/bucket";
    BucketState s1, s2, s3, never;
    s1.stamp = {1, 2, 100, 10, 10};
    s2.stamp = {1, 2, 120, 20, 20};
    s3.stamp = {1, 2, 120, 30, 30};
    never.stamp = {1, 2, 100, 5, 5};
    uint64_t at = 0;
    EXPECT_FALSE(log.PositionAfterMark(path, s1, &at)) << "a file the log never saw";
    log.Loaded(path, s1);
    log.WillWrite(path, s1.stamp);
    log.Writes(path, 50, 10);
    log.Left(path, s2);
    EXPECT_FALSE(log.PositionAfterMark(path, never, &at));
    ASSERT_TRUE(log.PositionAfterMark(path, s1, &at));
    EXPECT_TRUE(log.Unchanged(path, at, s2, 0, 50)) << "bytes the write missed";
    EXPECT_FALSE(log.Unchanged(path, at, s2, 40, 20)) << "bytes it wrote";
    ASSERT_TRUE(log.PositionAfterMark(path, s2, &at));
    EXPECT_EQ(at, log.Position(path));

    log.Loaded(path, s3);  // another process wrote
    ASSERT_TRUE(log.PositionAfterMark(path, s1, &at));
    EXPECT_FALSE(log.Unchanged(path, at, s3, 0, 50));
}

}  // namespace
