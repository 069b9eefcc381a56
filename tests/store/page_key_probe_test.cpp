// The probe of a page's key, over tables of who holds which key.
#include "store/page_key_probe.h"

#include <gtest/gtest.h>

#include <map>

#include "dictionary/page_table.h"

namespace {

using H = PageKeyHolder;

// One probe scenario: who holds each step from the hash, and the key and found flag the probe must
// return.
struct ProbeCase {
    const char* what;
    std::map<int, H> held;  // by step; unlisted steps are free
    // An offset from the hash, so with the hash 1000 used below, 2 expects key 1002.
    uint32_t key;           // the key expected, as a step from the hash
    bool found;
};

// Keys 0 .. count - 1 of the walk held by other pages.
std::map<int, H> OthersFromHash(int count) {
    std::map<int, H> held;
    for (int step = 0; step < count; ++step) held[step] = H::kOtherPage;
    return held;
}

// Takes the map by value and returns a copy with this page at the given step, so a chain of others
// can be extended in place.
std::map<int, H> WithPage(std::map<int, H> held, int step) {
    held[step] = H::kThisPage;
    return held;
}

TEST(PageKeyProbe, WalksToThePageOrTheFirstFreeKey) {
    const ProbeCase cases[] = {
        {"free hash", {}, 0, false},
        {"own hash", {{0, H::kThisPage}}, 0, true},
        {"taken hash", {{0, H::kOtherPage}}, 1, false},
        {"after others", {{0, H::kOtherPage}, {1, H::kOtherPage}, {2, H::kThisPage}}, 2, true},
        {"across a gap", {{0, H::kOtherPage}, {2, H::kThisPage}}, 2, true},
        {"last in window", {{7, H::kThisPage}}, 7, true},
        {"past the window after a gap", {{1, H::kOtherPage}, {8, H::kThisPage}}, 0, false},
        {"long chain", WithPage(OthersFromHash(9), 9), 9, true},
        {"long chain, new page", OthersFromHash(9), 9, false},
    };
    // Each case answers the probe's callback from its table. It checks that every key asked for is
    // the hash plus its step, and it records how far the walk went.
    for (const ProbeCase& c : cases) {
        SCOPED_TRACE(c.what);
        const uint32_t hash = 1000;
        int asked = 0;
        const PageKeyProbe probe = ProbePageKey(hash, [&](uint32_t key, int step) {
            EXPECT_EQ(key, hash + static_cast<uint32_t>(step));
            asked = step + 1;
            auto it = c.held.find(step);
            return it == c.held.end() ? H::kFree : it->second;
        });
        EXPECT_EQ(probe.key, hash + c.key);
        EXPECT_EQ(probe.found, c.found);
        // A missed page must be sought across the whole window even past a free key, since the
        // page may sit beyond a gap.
        EXPECT_GE(asked, c.found ? 1 : kPageKeyProbeWindow);
    }
}

TEST(PageKeyProbe, NextKeyWrapsAndNeverGivesTheNoPageKey) {
    EXPECT_EQ(NextProbeKey(7), 8u);
    // The key after kNoPageKey - 1 skips kNoPageKey itself and wraps to 0, so no probe step lands
    // on the no-page key.
    EXPECT_EQ(NextProbeKey(kNoPageKey - 1), 0u);
    EXPECT_EQ(NextProbeKey(kNoPageKey), 0u);
}

}  // namespace
