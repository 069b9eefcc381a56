// The measuring processes of the ranked list, one per side, each loading its
// store once: the known-item searches (known_items.h), then the drawn
// searches asking for the first 20 pages of the ranked list, timed.
//
// Output, one line each: "known_ranked RANK" per known item (0: not among
// the pages), on the module's side also "known_all RANK" for store order
// ("all"); then "ranked MS CPU_MS" per drawn search.
#pragma once

#include <string>

#include "bench/compare/figures.h"
#include "bench/compare/known_items.h"

namespace compare {

// The pages a ranked search asks for, as the popup's and the command line's
// first screen.
constexpr int kRankedFirstPages = 20;

int RunModuleRanked(const std::string& modulePath, const std::string& queriesFile);
int RunFts5Ranked(const std::string& database, const std::string& queriesFile);

// What a measuring process of the ranked list printed.
struct RankedFigures {
    std::vector<size_t> rankedRanks;
    std::vector<size_t> allRanks;
    Times firstPages;
};
bool ReadRankedFigures(const std::string& file, RankedFigures* figures);

}  // namespace compare
