// The probe of a page's key (see page_key_probe.h).
#include "store/page_key_probe.h"

#include <optional>

#include "dictionary/page_table.h"

uint32_t NextProbeKey(uint32_t key) {
    const uint32_t next = key + 1;
    return next == kNoPageKey ? 0 : next;
}

PageKeyProbe ProbePageKey(uint32_t hash,
                          const std::function<PageKeyHolder(uint32_t key, int step)>& holder) {
    std::optional<uint32_t> firstFree;
    uint32_t key = hash;
    // Runs at least kPageKeyProbeWindow steps, and on past that until a free key is met. For
    // example, with a free key at step 2 and this page at step 5, the walk still returns step 5's
    // key as found.
    for (int step = 0; step < kPageKeyProbeWindow || !firstFree; ++step, key = NextProbeKey(key)) {
        const PageKeyHolder held = holder(key, step);
        if (held == PageKeyHolder::kThisPage) return {key, true};
        if (held == PageKeyHolder::kFree && !firstFree) firstFree = key;
    }
    // The loop only ends once firstFree is set, so this dereference always has a value.
    return {*firstFree, false};
}
