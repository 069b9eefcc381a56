/*
 * Sets the C library allocator's tuning through mallopt and malloc_trim; the arena cap is applied
 * only where the library defines M_ARENA_MAX, and is otherwise ignored.
 */
#include "platform/malloc_arenas.h"

#include <malloc.h>

namespace platform {

void UseMallocArenas(int arenas) {
#ifdef M_ARENA_MAX
    mallopt(M_ARENA_MAX, arenas);
#else
    (void)arenas;
#endif
}

void GiveBackLargeBlocks(size_t threshold) {
    const int bytes = static_cast<int>(threshold);
    // The one threshold sets both the size at which blocks are mapped on their own and the free
    // top an arena gives back.
    mallopt(M_MMAP_THRESHOLD, bytes);
    mallopt(M_TRIM_THRESHOLD, bytes);
}

void ReturnFreedMemory() { malloc_trim(0); }

}  // namespace platform
