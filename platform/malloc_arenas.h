// The C library's allocator gives each thread that allocates an arena of its
// own, up to eight per core, and an arena keeps what its thread freed. A
// program whose worker threads each hold a page for a moment (indexing) so
// ends up holding several pages' worth of freed memory per thread.
//
// The command line runs one search, or one import whose page reader (the
// HTML5 parser) takes its memory in large chunks of its own: one arena costs
// it no measurable time and holds the least (43 MB against 53 MB with two
// for the documentation corpus). The browser host serves several windows at
// once, so two arenas keep its threads from queuing on one lock.
#pragma once

#include <cstddef>

namespace platform {

// Call at the start of main, before any thread is started.
void UseMallocArenas(int arenas);

// Blocks of threshold bytes and more (a words record, a page's text) are
// mapped on their own and given back to the system when freed, and an
// arena gives back a free top past threshold: the C library otherwise
// raises its mapping threshold to the largest block freed, after which
// records and pages are taken from the arenas and stay with the process.
// For a long-lived process (the browser host); call before any thread starts.
void GiveBackLargeBlocks(size_t threshold);

// Gives the memory the arenas hold freed back to the system (malloc_trim):
// after a large page, whose freed chunks would otherwise stay with the
// process. Costs a walk of the arenas; call it after large work only.
void ReturnFreedMemory();

}  // namespace platform
