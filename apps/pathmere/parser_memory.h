// CParserMemory: where the HTML5 parser's blocks come from while it reads one
// page. A page's tree is hundreds of thousands of small blocks (an element,
// an attribute, a name, a short text) that live exactly as long as the parse;
// they are carved out of slabs and freed all together with the memory, never
// one by one (the parser's own freeing of a tree recurses once per level and
// would exhaust the stack on a deeply nested page).
//
// A slab is 16 KB of a 256 KB region and holds blocks of one size, a multiple
// of 8 bytes up to 1 KB; the region's table says which. A block therefore
// carries no head of its own (a head of 8 bytes was a sixth of the largest
// page's tree), and a freed block waits for the next block of its size.
// Blocks are 8-byte aligned, enough for every type of the parser's
// (pointers, integers and characters). A larger block is the C library's
// own.
//
// One parse, one thread: no lock.
#pragma once

#include <gumbo.h>

#include <cstddef>
#include <cstdint>
#include <unordered_map>
#include <vector>

class CParserMemory {
  public:
    CParserMemory() = default;
    ~CParserMemory();
    CParserMemory(const CParserMemory&) = delete;
    CParserMemory& operator=(const CParserMemory&) = delete;

    // Makes the parser take its memory from this one.
    void Use(GumboOptions& options);

    void* Allocate(size_t size);
    void Free(void* pointer);

    // Bytes taken from the C library and not yet given back.
    size_t HeldBytes() const;

    static constexpr size_t kSlabBytes = 16 * 1024;
    static constexpr size_t kLargestSlabBlock = 1024;

  private:
    static constexpr size_t kGrain = 8;
    static constexpr size_t kClasses = kLargestSlabBlock / kGrain;
    static constexpr size_t kSlabsPerRegion = 16;
    static constexpr size_t kRegionBytes = kSlabsPerRegion * kSlabBytes;

    struct FreeBlock {
        FreeBlock* next;
    };
    struct Region {
        char* start;
        uint8_t slabClass[kSlabsPerRegion];
    };
    struct SizeClass {
        FreeBlock* free = nullptr;
        char* next = nullptr;  // unused room in the class's newest slab
        char* end = nullptr;
    };

    static void* AllocateFor(void* userdata, size_t size);
    static void FreeFor(void* userdata, void* pointer);
    char* NewSlab(size_t blockClass);
    // The region holding pointer, or null for a large block.
    const Region* RegionOf(const void* pointer) const;

    SizeClass m_classes[kClasses];
    std::vector<Region> m_regions;              // by start address
    Region* m_newest = nullptr;                 // the region slabs are taken from
    size_t m_slabsTaken = 0;                    // of the newest region
    std::unordered_map<void*, size_t> m_large;  // block, bytes
    size_t m_largeBytes = 0;
};
