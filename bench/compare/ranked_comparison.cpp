// The ranked list against FTS5's bm25 order (see ranked_comparison.h).
#include "bench/compare/ranked_comparison.h"

#include <cstdio>

#include "bench/compare/child_run.h"
#include "bench/compare/figures.h"
#include "bench/compare/known_items.h"
#include "bench/compare/ranked_searches.h"

namespace fs = std::filesystem;

namespace compare {

namespace {

void PrintKnownItems(const char* side, const KnownItemFigures& figures) {
    std::printf("| %s | %.3f | %.3f | %.3f |\n", side, figures.successAt1, figures.successAt5,
                figures.meanReciprocalRank);
}

// Runs one measuring process and parses its output file. It succeeds only if the process started,
// exited with 0, and the file gave at least one known-item rank and one timing. On failure it
// names argv[1], the subcommand, and points at the shared log.
bool Measure(const std::vector<std::string>& argv, const fs::path& output, const fs::path& log,
             RankedFigures* figures) {
    const ChildResult run = RunChild(argv, output.string(), log.string());
    if (run.started && run.exitStatus == 0 && ReadRankedFigures(output.string(), figures))
        return true;
    std::fprintf(stderr, "%s: the ranked searches failed (see %s)\n", argv[1].c_str(), log.c_str());
    return false;
}

// Makes a figure that has no processor time: its cpu part is NaN.
Figure Plain(double value) { return {value, NAN}; }

}  // namespace

// The module side runs first. If it fails, short-circuit evaluation skips the FTS5 process and -1
// is returned. Both processes write to the same log.txt.
int CompareRanked(const std::string& self, const fs::path& work, const fs::path& pathmereFolder,
                  const fs::path& database, const fs::path& queries) {
    const fs::path log = work / "log.txt";
    RankedFigures ours, theirs;
    if (!Measure(
            {self, "module-ranked", (pathmereFolder / "libpathmere.so").string(), queries.string()},
            work / "ranked-pathmere.txt", log, &ours) ||
        !Measure({self, "fts5-ranked", database.string(), queries.string()},
                 work / "ranked-fts5.txt", log, &theirs))
        return -1;
    // theirs.allRanks is never read: the FTS5 process prints no known_all lines, so only the
    // module side gets a store-order row.
    const KnownItemFigures list = FiguresOfRanks(ours.rankedRanks);
    const KnownItemFigures storeOrder = FiguresOfRanks(ours.allRanks);
    const KnownItemFigures bm25 = FiguresOfRanks(theirs.rankedRanks);
    std::printf("\nKnown-item searches (%zu, bench/compare/known_items.cpp)\n\n", list.searches);
    std::printf("| Order | success@1 | success@5 | mean reciprocal rank |\n|---|---|---|---|\n");
    PrintKnownItems("Pathmere's ranked list", list);
    PrintKnownItems("Pathmere's store order (all)", storeOrder);
    PrintKnownItems("FTS5 defaults, bm25", bm25);
    const Figure oursMedian = MedianOf(ours.firstPages), theirsMedian = MedianOf(theirs.firstPages);
    const Figure oursP95 = Percentile95Of(ours.firstPages);
    const Figure theirsP95 = Percentile95Of(theirs.firstPages);
    // Ratios are ours over theirs, so they fall below 1 when Pathmere is faster: medians of 2.0
    // and 4.0 ms print x0.50.
    std::printf(
        "\nThe first %d pages of the ranked list, %zu searches, ms (processor ms): Pathmere "
        "median %.3f (%.3f), p95 %.3f (%.3f); FTS5 defaults ORDER BY rank median %.3f (%.3f), "
        "p95 %.3f (%.3f); ratios median x%.2f, p95 x%.2f\n",
        kRankedFirstPages, ours.firstPages.wall.size(), oursMedian.value, oursMedian.cpu,
        oursP95.value, oursP95.cpu, theirsMedian.value, theirsMedian.cpu, theirsP95.value,
        theirsP95.cpu, oursMedian.value / theirsMedian.value, oursP95.value / theirsP95.value);
    // The labels spell out 20 pages literally, so they must be changed along with
    // kRankedFirstPages.
    const std::vector<Target> targets = {
        {"known items, mean reciprocal rank (FTS5 bm25's)", Plain(list.meanReciprocalRank),
         Plain(bm25.meanReciprocalRank), true},
        {"known items, success@5 (FTS5 bm25's)", Plain(list.successAt5), Plain(bm25.successAt5),
         true},
        {"ranked list, first 20 pages, median ms (FTS5's)", oursMedian, theirsMedian},
        {"ranked list, first 20 pages, p95 ms (FTS5's)", oursP95, theirsP95},
    };
    return PrintTargets(targets);
}

}  // namespace compare
