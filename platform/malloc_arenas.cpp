#include "platform/malloc_arenas.h"

#include <malloc.h>

namespace platform {

void UseFewMallocArenas() {
#ifdef M_ARENA_MAX
    mallopt(M_ARENA_MAX, 2);
#endif
}

}  // namespace platform
