// The best pages of a ranked walk: the same pages in the same order as a full
// sort by score and address, with addresses read late and only for pages
// that may still be among the best.
#include "search/best_pages.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

namespace {

struct Offered {
    double score;
    const char* address;
    bool knownAtOnce;  // else read at the end
};

std::vector<std::string> FullSort(std::vector<Offered> pages, size_t kept) {
    std::sort(pages.begin(), pages.end(), [](const Offered& a, const Offered& b) {
        return a.score != b.score ? a.score > b.score : std::string(a.address) < b.address;
    });
    std::vector<std::string> addresses;
    for (size_t i = 0; i < pages.size() && i < kept; ++i) addresses.push_back(pages[i].address);
    return addresses;
}

TEST(BestPages, KeepTheOrderOfAFullSortWithTiesByAddress) {
    const struct {
        const char* name;
        size_t kept;
        std::vector<Offered> pages;
    } cases[] = {
        {"fewer than kept", 3, {{1, "b", false}, {2, "a", false}}},
        {"a tie at the edge goes by address",
         2,
         {{5, "x", false}, {3, "d", false}, {3, "c", false}, {3, "b", true}, {1, "a", false}}},
        {"a tie left behind by a better page",
         2,
         {{3, "z", false}, {3, "y", false}, {3, "x", false}, {4, "w", false}, {4, "v", false}}},
        {"a tie first left out, then back at the edge",
         3,
         {{2, "c", false}, {9, "q", false}, {2, "b", false}, {2, "a", false}, {1, "m", false}}},
        {"none kept", 0, {{1, "a", false}}},
        {"every page the same",
         2,
         {{1, "e", false}, {1, "d", true}, {1, "c", false}, {1, "b", false}, {1, "a", false}}},
    };
    for (const auto& c : cases) {
        CBestPages best(c.kept);
        std::vector<std::string> addresses;  // by group
        for (const Offered& offered : c.pages) {
            if (best.StaysOut(offered.score)) continue;
            PendingPage page;
            page.page.score = offered.score;
            if (offered.knownAtOnce) page.page.address = offered.address;
            page.group = static_cast<uint32_t>(addresses.size());
            page.maskNumber = 0;
            addresses.push_back(offered.address);
            best.Offer(std::move(page));
        }
        size_t reads = 0;
        const std::vector<RankedPage> pages = best.Finish([&](uint32_t group, int) {
            ++reads;
            return addresses[group];
        });
        std::vector<std::string> got;
        for (const RankedPage& page : pages) got.push_back(page.address);
        EXPECT_EQ(got, FullSort(c.pages, c.kept)) << c.name;
        EXPECT_LE(reads, c.pages.size()) << c.name;
    }
}

// Of many pages, only the best and those tied with the worst of them have
// their addresses read; a page whose address reads as "" is left out.
TEST(BestPages, ReadOnlyTheAddressesOfTheBest) {
    CBestPages best(3);
    for (int i = 0; i < 1000; ++i) {
        const double score = i % 100;
        if (best.StaysOut(score)) continue;
        best.Offer({RankedPage{"", "", 0, score}, static_cast<uint32_t>(i), i});
    }
    std::map<uint32_t, int> reads;
    const std::vector<RankedPage> pages = best.Finish([&](uint32_t group, int) {
        ++reads[group];
        return group == 999 ? std::string() : "p" + std::to_string(group);
    });
    ASSERT_EQ(pages.size(), 3u);
    // Score 99: pages 99, 199, ... 899 and 999; 999 has no address.
    EXPECT_EQ(pages[0].address, "p199");
    EXPECT_EQ(pages[1].address, "p299");
    EXPECT_EQ(pages[2].address, "p399");
    EXPECT_EQ(reads.size(), 10u);  // the ten pages of score 99, each once
}

}  // namespace
