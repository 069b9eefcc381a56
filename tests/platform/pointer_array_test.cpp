// CPointerArray: append, remove-at, addressing, reset and the 16-bit count.
#include "platform/pointer_array.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// Collects the elements in index order through Get, so whole contents can be compared at once.
std::vector<int*> Contents(const CPointerArray& a) {
    std::vector<int*> out;
    for (int i = 0; i < a.Count(); ++i) out.push_back(static_cast<int*>(a.Get(i)));
    return out;
}

}  // namespace

TEST(PointerArray, AppendRemoveAndAddressKeepOrder) {
    int v[6] = {};
    CPointerArray a;
    // An empty array reports -1, one less than its count of zero.
    EXPECT_EQ(a.LastIndex(), -1);
    for (int& x : v) ASSERT_TRUE(a.Append(&x));
    EXPECT_EQ(a.Count(), 6);
    EXPECT_EQ(a.LastIndex(), 5);
    EXPECT_EQ(*a.AddressOf(4), &v[4]);
    *a.AddressOf(4) = &v[0];  // the address is the element's place in the block
    EXPECT_EQ(a.Get(4), &v[0]);

    // Removing index 1 closes the gap: the later elements move down one place and keep their
    // order.
    ASSERT_TRUE(a.RemoveAt(1));
    EXPECT_EQ(Contents(a), (std::vector<int*>{&v[0], &v[2], &v[3], &v[0], &v[5]}));
    // Removing the last index also works and shortens the array by one.
    ASSERT_TRUE(a.RemoveAt(a.LastIndex()));
    EXPECT_EQ(Contents(a), (std::vector<int*>{&v[0], &v[2], &v[3], &v[0]}));
}

TEST(PointerArray, OutOfRangeIndexesChangeNothing) {
    int x = 0;
    CPointerArray a;
    EXPECT_EQ(a.Get(0), nullptr);
    EXPECT_EQ(a.AddressOf(0), nullptr);
    EXPECT_FALSE(a.RemoveAt(0));
    ASSERT_TRUE(a.Append(&x));
    // -1, one past the end, and a value above the 16-bit range all miss without touching the
    // single element.
    for (int bad : {-1, 1, 70000}) {
        EXPECT_EQ(a.Get(bad), nullptr) << bad;
        EXPECT_EQ(a.AddressOf(bad), nullptr) << bad;
        EXPECT_FALSE(a.RemoveAt(bad)) << bad;
    }
    EXPECT_EQ(a.Count(), 1);
}

TEST(PointerArray, ResetKeepsBlockAndFreeEmpties) {
    int x = 0, y = 0;
    CPointerArray a;
    a.Append(&x);
    a.Append(&y);
    // After Reset the count is zero and appending starts again at index 0.
    a.Reset();
    EXPECT_EQ(a.Count(), 0);
    ASSERT_TRUE(a.Append(&y));
    EXPECT_EQ(a.Get(0), &y);
    a.Free();
    EXPECT_EQ(a.Count(), 0);
    ASSERT_TRUE(a.Append(&x));  // usable again after Free
    EXPECT_EQ(a.Get(0), &x);
}

// The count is 16-bit: the 65536th append must fail instead of wrapping to 0.
TEST(PointerArray, CountStopsAt65535) {
    int x = 0;
    CPointerArray a;
    // kMaxCount appends all succeed, filling indexes 0 to 65534.
    for (int i = 0; i < CPointerArray::kMaxCount; ++i) ASSERT_TRUE(a.Append(&x));
    EXPECT_EQ(a.Count(), 65535);
    EXPECT_FALSE(a.Append(&x));
    EXPECT_EQ(a.Count(), 65535);
    EXPECT_EQ(a.LastIndex(), 65534);
}
