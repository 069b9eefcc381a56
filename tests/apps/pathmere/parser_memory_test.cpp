// The HTML5 parser's memory: blocks of every size keep their bytes apart,
// freed blocks are taken again by blocks of their size only, small blocks
// carry no head (a slab's bytes hold only blocks), large blocks come and go,
// and everything is given back with the memory (the sanitizer build checks
// for leaks and overlaps).
#include "apps/pathmere/parser_memory.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <random>
#include <vector>

namespace {

struct Block {
    uint8_t* data;
    size_t size;
    uint8_t fill;
};

bool Intact(const Block& b) {
    for (size_t i = 0; i < b.size; ++i)
        if (b.data[i] != b.fill) return false;
    return true;
}

}  // namespace

TEST(ParserMemory, BlocksOfEverySizeStayApartThroughFreesAndReuse) {
    CParserMemory memory;
    std::mt19937 rng(3);
    std::vector<Block> live;
    for (int step = 0; step < 60000; ++step) {
        if (!live.empty() && rng() % 3 == 0) {
            const size_t k = rng() % live.size();
            ASSERT_TRUE(Intact(live[k])) << "step " << step;
            memory.Free(live[k].data);
            live[k] = live.back();
            live.pop_back();
            continue;
        }
        // Mostly parser-sized blocks, some past the slabs' largest.
        const size_t size = rng() % 50 == 0 ? 1025 + rng() % 40000 : rng() % 300;
        auto* data = static_cast<uint8_t*>(memory.Allocate(size));
        ASSERT_NE(data, nullptr);
        ASSERT_EQ(reinterpret_cast<uintptr_t>(data) % 8, 0u) << "size " << size;
        const auto fill = static_cast<uint8_t>(step);
        std::memset(data, fill, size);
        live.push_back({data, size, fill});
    }
    for (const Block& b : live) ASSERT_TRUE(Intact(b));
    memory.Free(nullptr);
}

TEST(ParserMemory, AFreedBlockIsTakenAgainOnlyBySizesOfItsClass) {
    CParserMemory memory;
    void* a = memory.Allocate(24);
    memory.Free(a);
    void* other = memory.Allocate(32);  // another class: fresh room
    EXPECT_NE(other, a);
    EXPECT_EQ(memory.Allocate(17), a);  // 17..24 bytes share a's class
    void* large = memory.Allocate(5000);
    const size_t held = memory.HeldBytes();
    memory.Free(large);
    EXPECT_LT(memory.HeldBytes(), held) << "a freed large block goes back at once";
}

TEST(ParserMemory, SmallBlocksCarryNoHead) {
    CParserMemory memory;
    constexpr size_t kCount = 200000;
    for (size_t i = 0; i < kCount; ++i) memory.Allocate(8);
    // 8 bytes a block, and the newest region partly used.
    EXPECT_LE(memory.HeldBytes(), kCount * 8 + 16 * CParserMemory::kSlabBytes);
}
