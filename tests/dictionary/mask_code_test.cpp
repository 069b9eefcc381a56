// The run-length code of page masks: the listed examples, agreement with the
// coding rule written out step by step, round trips, and malformed codes.
#include "dictionary/mask_code.h"

#include <gtest/gtest.h>

#include <random>
#include <string>

#include "dictionary/page_table.h"
#include "record_bytes.h"

namespace {

Bytes Encode(const PageMask& m) {
    std::string s;
    AppendMaskCode(m, s);
    return Bytes(s.begin(), s.end());
}

// The writer's rule as stated for the words record, one number at a time.
Bytes EncodeByRule(const PageMask& m) {
    Bytes out;
    int i = 0;
    while (i < 256) {
        int run = 0;
        while (i < 256 && !m.Test(i) && run < 255) ++i, ++run;
        out.push_back(static_cast<uint8_t>(run));
        if (run < 255 && i < 256) ++i;
    }
    return out;
}

// left reports how many bytes the read did not consume.
bool Decode(const Bytes& code, PageMask* out, const PageMask& filter = PageMask::Full(),
            size_t* left = nullptr) {
    return ReadView(
        code,
        [&](const uint8_t** p, const uint8_t* end) { return ReadMaskCode(p, end, filter, out); },
        left);
}

PageMask Pages(std::initializer_list<int> numbers) {
    PageMask m;
    for (int n : numbers) m.Set(n);
    return m;
}

}  // namespace

TEST(MaskCode, ListedExamples) {
    struct Case {
        PageMask mask;
        Bytes code;
    };
    const Case cases[] = {
        {PageMask(), B({255, 1})},       {Pages({0}), B({0, 255})},
        {Pages({1}), B({1, 254})},       {Pages({255}), B({255, 0})},
        {Pages({0, 1}), B({0, 0, 254})}, {PageMask::Full(), Bytes(256, 0)},
        {Pages({254}), B({254, 1})},     {Pages({0, 255}), B({0, 254})},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Encode(c.mask), c.code);
        PageMask back;
        size_t left = 99;
        // left starts at 99 so a read that never writes it cannot pass.
        ASSERT_TRUE(Decode(c.code, &back, PageMask::Full(), &left));
        EXPECT_TRUE(back == c.mask);
        EXPECT_EQ(left, 0u) << "the code ends as soon as 256 numbers are covered";
    }
}

TEST(MaskCode, AgreesWithTheRuleAndRoundTrips) {
    std::mt19937 rng(7);
    std::vector<PageMask> masks;
    for (int n = 0; n < 256; ++n) masks.push_back(PageMask::Single(n));
    for (int n = 0; n < 256; ++n) masks.push_back(AndNot(PageMask::Full(), PageMask::Single(n)));
    // A second page at 253 to 255, or none, puts runs right beside the 255 cap.
    for (int gap : {253, 254, 255, 256})
        masks.push_back(Pages({0}) | (gap < 256 ? PageMask::Single(gap) : PageMask()));
    for (int density : {1, 4, 32, 128, 250, 255}) {
        for (int k = 0; k < 300; ++k) {
            PageMask m;
            for (int n = 0; n < 256; ++n)
                if (static_cast<int>(rng() % 256) < density) m.Set(n);
            masks.push_back(m);
        }
    }
    for (const PageMask& m : masks) {
        const Bytes code = Encode(m);
        ASSERT_EQ(code, EncodeByRule(m));
        PageMask back;
        ASSERT_TRUE(Decode(code, &back));
        ASSERT_TRUE(back == m);
        // The filter is one page ORed with a range starting at page 0.
        const PageMask filter = PageMask::Single(static_cast<int>(rng() % 256)) |
                                RangeMask(static_cast<int32_t>(rng() % 256), 0);
        ASSERT_TRUE(Decode(code, &back, filter));
        EXPECT_TRUE(back == (m & filter));
    }
}

// Each code either covers more than 256 numbers or stops short of 256, so every read fails.
TEST(MaskCode, MalformedCodesFail) {
    const Bytes cases[] = {
        B({200, 100}),  // runs past 256 numbers
        B({255, 2}),    // 255 + 2 > 256
        B({}),          // nothing to read
        B({255}),       // stops after 255 numbers
        B({0, 0, 0}),   // stops after 3 numbers
    };
    for (const Bytes& code : cases) {
        PageMask m;
        EXPECT_FALSE(Decode(code, &m)) << code.size();
    }
}
