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

void ReturnFreedMemory() { malloc_trim(0); }

}  // namespace platform
