// pathmere_compare: Pathmere against SQLite FTS5 on the same real pages and
// the same searches, in one run (docs/performance.md).
//
//   pathmere_compare run [--searches N] [--work DIR] [--keep] [--build DIR]
//   pathmere_compare large [--pages N] [--searches N] [--work DIR] [--keep] [--build DIR]
//
// The other commands are the measuring processes the two runs start:
//   fts5-index LAYOUT DATABASE LIST
//   read-pages LIST
//   fts5-search LAYOUT DATABASE SEARCHES [--no-all] [--limit N]
//   module-search MODULE SEARCHES [--no-all] [--limit N]
//   module-ranked MODULE SEARCHES
//   fts5-ranked DATABASE SEARCHES
//
//   host-loop HOST SEARCHES [--limit N] [--no-capture] [LONGER]
//   fts5-loop DATABASE SEARCHES [--limit N] [--no-capture] [LONGER]
// LONGER being --presses N --captures M --browsed LIST (browsing_loop.h)
//
// and, on a work folder kept from a run (--keep), the ranked list alone and
// the browsing loop with the cold process:
//   known-items --work DIR [--build DIR]
//   browse --work DIR [--build DIR] [--searches N] [--presses N --captures M]
//
// Each exits with 1 when a target failed (on the clock or in processor
// time) and 3 when it could not measure.
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "bench/compare/browsing_loop.h"
#include "bench/compare/comparison.h"
#include "bench/compare/ranked_searches.h"
#include "bench/compare/searches.h"

namespace {

const char kUsage[] =
    "Usage: pathmere_compare run [--searches N] [--work DIR] [--keep] [--build DIR]\n"
    "       pathmere_compare large [--pages N] [--searches N] [--work DIR] [--keep] [--build "
    "DIR]\n"
    "       pathmere_compare fts5-index LAYOUT DATABASE LIST\n"
    "       pathmere_compare read-pages LIST\n"
    "       pathmere_compare fts5-search LAYOUT DATABASE SEARCHES [--no-all] [--limit N]\n"
    "       pathmere_compare module-search MODULE SEARCHES [--no-all] [--limit N]\n"
    "       pathmere_compare module-ranked MODULE SEARCHES\n"
    "       pathmere_compare fts5-ranked DATABASE SEARCHES\n"
    "       pathmere_compare host-loop HOST SEARCHES [--limit N] [--no-capture]\n"
    "                        [--presses N --captures M --browsed LIST]\n"
    "       pathmere_compare fts5-loop DATABASE SEARCHES [--limit N] [--no-capture]\n"
    "                        [--presses N --captures M --browsed LIST]\n"
    "       pathmere_compare known-items --work DIR [--build DIR]\n"
    "       pathmere_compare browse --work DIR [--build DIR] [--searches N]\n"
    "                        [--presses N --captures M]\n";

// The exit status of a run: 3 when it could not measure, 1 when a target
// failed.
int RunStatus(int failed) { return failed < 0 ? 3 : failed > 0 ? 1 : 0; }

int Usage() {
    std::fputs(kUsage, stderr);
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    if (args.empty()) return Usage();
    const std::string command = args[0];
    std::vector<std::string> operands;
    compare::RunOptions options;
    options.buildFolder = PATHMERE_BINARY_DIR;
    options.self = std::filesystem::canonical("/proc/self/exe").string();
    compare::SearchRun search;
    compare::LoopRun loop;
    bool searchesGiven = false;
    for (size_t i = 1; i < args.size(); ++i) {
        const std::string& arg = args[i];
        const bool hasValue = i + 1 < args.size();
        if (arg == "--keep")
            options.keep = true;
        else if (arg == "--no-all")
            search.withAll = false;
        else if (arg == "--no-capture")
            loop.capture = false;
        else if (arg == "--work" && hasValue)
            options.workFolder = args[++i];
        else if (arg == "--build" && hasValue)
            options.buildFolder = args[++i];
        else if (arg == "--pages" && hasValue)
            options.largePages = std::atol(args[++i].c_str());
        else if (arg == "--searches" && hasValue) {
            options.searches = static_cast<size_t>(std::atol(args[++i].c_str()));
            searchesGiven = true;
        } else if (arg == "--presses" && hasValue)
            loop.presses = options.presses = static_cast<size_t>(std::atol(args[++i].c_str()));
        else if (arg == "--captures" && hasValue)
            loop.captures = options.captures = static_cast<size_t>(std::atol(args[++i].c_str()));
        else if (arg == "--browsed" && hasValue)
            loop.browsedPages = args[++i];
        else if (arg == "--limit" && hasValue)
            search.limit = static_cast<size_t>(std::atol(args[++i].c_str()));
        else if (arg.rfind("--", 0) == 0)
            return Usage();
        else
            operands.push_back(arg);
    }
    if (options.searches == 0) return Usage();
    if (command == "run" && operands.empty()) return RunStatus(compare::RunComparison(options));
    if (command == "large" && operands.empty() && options.largePages > 0)
        return RunStatus(compare::RunLargeComparison(options));
    if (command == "fts5-index" && operands.size() == 3)
        return compare::RunFts5Indexing(operands[0], operands[1], operands[2]);
    if (command == "read-pages" && operands.size() == 1)
        return compare::RunPageReading(operands[0]);
    if (command == "fts5-search" && operands.size() == 3) {
        search.queriesFile = operands[2];
        return compare::RunFts5Searches(operands[0], operands[1], search);
    }
    if (command == "module-ranked" && operands.size() == 2)
        return compare::RunModuleRanked(operands[0], operands[1]);
    if (command == "fts5-ranked" && operands.size() == 2)
        return compare::RunFts5Ranked(operands[0], operands[1]);
    if (command == "known-items" && operands.empty() && !options.workFolder.empty())
        return RunStatus(compare::RunKnownItems(options));
    if (command == "browse" && operands.empty() && !options.workFolder.empty()) {
        if (!searchesGiven) options.searches = 0;  // every search of the run
        return RunStatus(compare::RunBrowsing(options));
    }
    loop.limit = search.limit;
    if ((command == "host-loop" || command == "fts5-loop") && operands.size() == 2) {
        loop.queriesFile = operands[1];
        return command == "host-loop" ? compare::RunHostLoop(operands[0], loop)
                                      : compare::RunFts5Loop(operands[0], loop);
    }
    if (command == "module-search" && operands.size() == 2) {
        search.queriesFile = operands[1];
        return compare::RunModuleSearches(operands[0], search);
    }
    return Usage();
}
