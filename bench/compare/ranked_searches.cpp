// The ranked list's measuring processes (see ranked_searches.h).
#include "bench/compare/ranked_searches.h"

#include <cstdio>
#include <fstream>
#include <sstream>

#include "apps/common/module.h"
#include "bench/compare/fts5_store.h"
#include "bench/compare/measure.h"
#include "bench/compare/queries.h"

namespace compare {

namespace {

// Every page of a known item's search is ranked, so that a late answer
// still counts in the reciprocal rank.
constexpr int kEveryPage = 100000;

// Runs the known items through ranked(text, limit) and, when given,
// all(text), then times ranked(text, kRankedFirstPages) for every drawn
// search.
template <class Ranked, class All>
int RunRanked(const std::string& queriesFile, Ranked&& ranked, All&& all) {
    // The searches are read before any known item runs, so a bad file ends with exit 1 before any
    // output line is printed.
    std::vector<Query> queries;
    if (!LoadQueries(queriesFile, &queries)) {
        std::fprintf(stderr, "cannot read the searches in %s\n", queriesFile.c_str());
        return 1;
    }
    for (const KnownItem& item : KnownItems()) {
        // Each known item's search asks for kEveryPage pages. The rank printed is
        // FirstAnswerRank's, which is 0 when no answer is among them.
        std::printf("known_ranked %zu\n", FirstAnswerRank(item, ranked(item.text, kEveryPage)));
        // known_all is printed only when all succeeds, so a side whose all returns false prints
        // none.
        if (std::vector<std::string> pages; all(item.text, &pages))
            std::printf("known_all %zu\n", FirstAnswerRank(item, pages));
    }
    for (const Query& query : queries) {
        // The pages found are discarded; only the time taken to ask for the first
        // kRankedFirstPages is kept.
        const Elapsed took = Measure([&] { ranked(query.text, kRankedFirstPages); });
        std::printf("ranked %.4f %.4f\n", took.wallMs, took.cpuMs);
    }
    return 0;
}

}  // namespace

int RunModuleRanked(const std::string& modulePath, const std::string& queriesFile) {
    CModule module;
    std::string error;
    if (!module.Load(modulePath, &error)) {
        std::fprintf(stderr, "%s\n", error.c_str());
        return 1;
    }
    // The box text goes through SearchBoxText before FindRanked. Only the result addresses are
    // kept, moved out of results that are dropped on return.
    auto ranked = [&](const std::string& text, int limit) {
        RankedQuery query;
        query.text = module.SearchBoxText(text);
        query.limit = limit;
        std::vector<RankedResult> results;
        module.FindRanked(query, &results);
        std::vector<std::string> addresses;
        for (RankedResult& result : results) addresses.push_back(std::move(result.address));
        return addresses;
    };
    auto all = [&](const std::string& text, std::vector<std::string>* pages) {
        // A negative FindEveryPage result counts as failure, which leaves out that item's
        // known_all line.
        return module.FindEveryPage(module.SearchBoxText(text), pages) >= 0;
    };
    return RunRanked(queriesFile, ranked, all);
}

int RunFts5Ranked(const std::string& database, const std::string& queriesFile) {
    Fts5Store store;
    std::string error;
    if (!store.Open(database, Fts5Layout::kDefaults, &error)) {
        std::fprintf(stderr, "%s: %s\n", database.c_str(), error.c_str());
        return 1;
    }
    auto ranked = [&](const std::string& text, int limit) {
        // The match expression is built inside the lambda, so its cost is part of each timed
        // search.
        return store.Ranked(Fts5Store::MatchExpression(text), limit);
    };
    auto none = [](const std::string&, std::vector<std::string>*) { return false; };
    return RunRanked(queriesFile, ranked, none);
}

// Appends to figures without clearing them, and skips lines of any other kind or lines lacking
// their numbers. Returns true only when at least one known_ranked line and one ranked line were
// read.
bool ReadRankedFigures(const std::string& file, RankedFigures* figures) {
    std::ifstream in(file);
    std::string line;
    while (std::getline(in, line)) {
        std::istringstream fields(line);
        std::string kind;
        fields >> kind;
        size_t rank = 0;
        double wall = 0, cpu = 0;
        if (kind == "known_ranked" && fields >> rank) figures->rankedRanks.push_back(rank);
        if (kind == "known_all" && fields >> rank) figures->allRanks.push_back(rank);
        if (kind == "ranked" && fields >> wall >> cpu) figures->firstPages.Add(wall, cpu);
    }
    return !figures->rankedRanks.empty() && !figures->firstPages.wall.empty();
}

}  // namespace compare
