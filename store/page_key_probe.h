// The key a page has in its bucket. A page's key is PageKeyHash of its
// address, but different addresses can hash alike; so the key is found by a
// fixed probe: the keys hash, hash + 1, hash + 2, ... (skipping kNoPageKey),
// each either free, held by this page (its name in the page-name file is the
// address) or held by another page.
//
// The walk stops at the first key held by this page: that is the page's key.
// Otherwise it goes on until it has met a free key and looked at at least
// kPageKeyProbeWindow keys; the page's key is then the first free key it met.
// Looking on past the first free key lets a page be found after a page
// before it in its probe has been forgotten. Pure; any thread.
#pragma once

#include <cstdint>
#include <functional>

inline constexpr int kPageKeyProbeWindow = 8;

enum class PageKeyHolder { kFree, kThisPage, kOtherPage };

// The key after key in every probe: key + 1, wrapping, never kNoPageKey.
uint32_t NextProbeKey(uint32_t key);

struct PageKeyProbe {
    uint32_t key = 0;
    bool found = false;  // key is held by the page itself
};

// Walks the probe from hash. holder tells who holds a key; step is the
// key's place in the walk (0 for hash itself). REQUIRES: some key is free.
PageKeyProbe ProbePageKey(uint32_t hash,
                          const std::function<PageKeyHolder(uint32_t key, int step)>& holder);
