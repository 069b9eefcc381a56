// The C library's allocator gives each thread that allocates an arena of its
// own, up to eight per core, and an arena keeps what its thread freed. A
// program whose worker threads each hold a page for a moment (indexing) so
// ends up holding several pages' worth of freed memory per thread. Two arenas
// keep the workers from queuing on one lock and hold the memory to about
// what two pages in flight need.
#pragma once

namespace platform {

// Call at the start of main, before any thread is started.
void UseFewMallocArenas();

}  // namespace platform
