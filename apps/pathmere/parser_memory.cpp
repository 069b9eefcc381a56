// The HTML5 parser's slabs (see parser_memory.h).
#include "apps/pathmere/parser_memory.h"

#include <algorithm>
#include <cstdlib>
#include <functional>

namespace {

// Aborts rather than returning null, so the parser never sees a failed allocation.
[[noreturn]] void OutOfMemory() {
    std::abort();  // as the parser's default allocator would fail
}

}  // namespace

// Slab blocks are never returned one by one: whole regions and the remaining large blocks are
// freed here, all at once.
CParserMemory::~CParserMemory() {
    for (const Region& region : m_regions) std::free(region.start);
    for (const auto& [block, bytes] : m_large) std::free(block);
}

// The parser's tree lives in this memory, so the tree must not be used once this object is
// destroyed.
void CParserMemory::Use(GumboOptions& options) {
    options.allocator = &AllocateFor;
    options.deallocator = &FreeFor;
    options.userdata = this;
}

void* CParserMemory::AllocateFor(void* userdata, size_t size) {
    return static_cast<CParserMemory*>(userdata)->Allocate(size);
}

void CParserMemory::FreeFor(void* userdata, void* pointer) {
    static_cast<CParserMemory*>(userdata)->Free(pointer);
}

// Counts whole regions, so freed slab blocks still count. For example, one region plus a 2000-byte
// large block gives 262144 + 2000 bytes.
size_t CParserMemory::HeldBytes() const { return m_regions.size() * kRegionBytes + m_largeBytes; }

// When the newest region's 16 slabs are used up, a new region is inserted in address order so that
// RegionOf can binary-search. m_newest is repointed at the inserted element, because the insert
// may move the vector.
char* CParserMemory::NewSlab(size_t blockClass) {
    if (!m_newest || m_slabsTaken == kSlabsPerRegion) {
        auto* start = static_cast<char*>(std::malloc(kRegionBytes));
        if (!start) OutOfMemory();
        const auto at = std::upper_bound(
            m_regions.begin(), m_regions.end(), start,
            [](const char* s, const Region& r) { return std::less<const char*>()(s, r.start); });
        m_newest = &*m_regions.insert(at, Region{start, {}});
        m_slabsTaken = 0;
    }
    // The slab's class is recorded in its region's table, so Free can find the class without a
    // header on the block.
    m_newest->slabClass[m_slabsTaken] = static_cast<uint8_t>(blockClass);
    return m_newest->start + kSlabBytes * m_slabsTaken++;
}

// upper_bound finds the first region starting after p. Only the region before it can hold p, and
// only if p lies below that region's end. std::less gives an order even between unrelated
// pointers.
const CParserMemory::Region* CParserMemory::RegionOf(const void* pointer) const {
    const auto* p = static_cast<const char*>(pointer);
    const std::less<const char*> before;
    auto after =
        std::upper_bound(m_regions.begin(), m_regions.end(), p,
                         [&](const char* s, const Region& r) { return before(s, r.start); });
    if (after == m_regions.begin()) return nullptr;
    const Region& region = *std::prev(after);
    return before(p, region.start + kRegionBytes) ? &region : nullptr;
}

void* CParserMemory::Allocate(size_t size) {
    if (size > kLargestSlabBlock) {
        void* block = std::malloc(size);
        if (!block) OutOfMemory();
        m_large.emplace(block, size);
        m_largeBytes += size;
        return block;
    }
    // Sizes are rounded up to multiples of 8. A request for 20 bytes is class 2 with 24-byte
    // blocks; a request for 0 bytes is class 0 with 8-byte blocks.
    const size_t blockClass = size == 0 ? 0 : (size - 1) / kGrain;
    const size_t blockBytes = (blockClass + 1) * kGrain;
    SizeClass& sizeClass = m_classes[blockClass];
    if (FreeBlock* reused = sizeClass.free) {
        sizeClass.free = reused->next;
        return reused;
    }
    // Room too small for one block is abandoned. A 16384-byte slab of 24-byte blocks holds 682 of
    // them, and its last 16 bytes are never used.
    if (static_cast<size_t>(sizeClass.end - sizeClass.next) < blockBytes) {
        char* slab = NewSlab(blockClass);
        sizeClass.next = slab;
        sizeClass.end = slab + kSlabBytes;
    }
    char* block = sizeClass.next;
    sizeClass.next += blockBytes;
    return block;
}

// A pointer inside a region is pushed onto its class's free list. Its first 8 bytes become the
// link, which fits even the smallest block. Anything else is looked up among the large blocks, and
// unknown pointers are ignored.
void CParserMemory::Free(void* pointer) {
    if (!pointer) return;
    const Region* region = RegionOf(pointer);
    if (!region) {
        const auto it = m_large.find(pointer);
        if (it == m_large.end()) return;  // never given out here
        m_largeBytes -= it->second;
        m_large.erase(it);
        std::free(pointer);
        return;
    }
    const size_t slab =
        static_cast<size_t>(static_cast<char*>(pointer) - region->start) / kSlabBytes;
    auto* block = static_cast<FreeBlock*>(pointer);
    SizeClass& sizeClass = m_classes[region->slabClass[slab]];
    block->next = sizeClass.free;
    sizeClass.free = block;
}
