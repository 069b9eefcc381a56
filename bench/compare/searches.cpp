/*
 * Runs the timed searches for each side, and the FTS5 indexing and page-reading passes. The module
 * and FTS5 runners each load the searches (cut to the run's limit), open their store, and hand
 * RunQueries two callbacks: one press of a search, and an "all" listing. RunQueries times each
 * call with Measure and prints one line per call, then the found count and peak memory. Indexing
 * and page reading share ForEachListedPage, which reads each listed file and counts it as added or
 * skipped.
 */
#include "bench/compare/searches.h"

#include <cstdio>
#include <fstream>
#include <vector>

#include "apps/common/module.h"
#include "apps/common/toolbar_session.h"
#include "bench/compare/child_run.h"
#include "bench/compare/corpus.h"
#include "bench/compare/fts5_store.h"
#include "bench/compare/measure.h"
#include "bench/compare/queries.h"

namespace compare {

namespace {

constexpr int kPressesPerText = 3;

// Runs every query: next(text, first) answers one press (true: a page was
// found), all(text) the pages of "all".
template <class Next, class All>
void RunQueries(const std::vector<Query>& queries, bool withAll, Next&& next, All&& all) {
    int textsFound = 0;
    for (const Query& query : queries) {
        // Presses stop at the first one that finds nothing, after printing its circle line. Three
        // successful presses print three next lines; a success followed by nothing prints next and
        // circle. A text counts as found only by its first press.
        for (int press = 0; press < kPressesPerText; ++press) {
            bool found = false;
            const Elapsed took = Measure([&] { found = next(query.text, press == 0); });
            std::printf("%s %.4f %.4f\n", found ? "next" : "circle", took.wallMs, took.cpuMs);
            if (!found) break;
            if (press == 0) ++textsFound;
        }
        if (withAll) {
            long pages = 0;
            const Elapsed took = Measure([&] { pages = all(query.text); });
            std::printf("all %.4f %.4f %ld\n", took.wallMs, took.cpuMs, pages);
        }
    }
    std::printf("texts_found %d\npeak_resident_mb %.2f\n", textsFound, OwnPeakResidentMb());
}

bool Load(const SearchRun& run, std::vector<Query>* queries) {
    if (!LoadQueries(run.queriesFile, queries)) {
        std::fprintf(stderr, "cannot read the searches in %s\n", run.queriesFile.c_str());
        return false;
    }
    // A limit of 0, or one at least as large as the number of searches, keeps them all.
    if (run.limit > 0 && queries->size() > run.limit) queries->resize(run.limit);
    return true;
}

}  // namespace

int RunModuleSearches(const std::string& modulePath, const SearchRun& run) {
    std::vector<Query> queries;
    // The searches load before the module, so an unreadable file fails without loading the module.
    if (!Load(run, &queries)) return 1;
    CModule module;
    std::string error;
    if (!module.Load(modulePath, &error)) {
        std::fprintf(stderr, "%s\n", error.c_str());
        return 1;
    }
    bool failed = false;
    {
        // One browser window's toolbar for the presses, as a user searches.
        CToolbarSession toolbar(module);
        if (!toolbar.Open(u"", &error)) {
            std::fprintf(stderr, "%s\n", error.c_str());
            return 1;
        }
        auto next = [&](const std::string& text, bool) {
            std::u16string found;
            // failed only ever turns true, so one failing press marks the whole run. The run still
            // goes on, and the message printed at the end is whatever error holds at that point.
            failed = !toolbar.Run(text, false, &found, &error) || failed;
            return !found.empty();
        };
        // "all": every page in the order presses from a new search find them,
        // as `pathmere all` gives them.
        auto all = [&](const std::string& text) {
            std::vector<std::string> pages;
            // The count printed is FindEveryPage's return value; the page list itself is dropped.
            return static_cast<long>(module.FindEveryPage(module.SearchBoxText(text), &pages));
        };
        RunQueries(queries, run.withAll, next, all);
    }
    // The toolbar's scope has closed before this line, so its session has ended before the report.
    if (failed) std::fprintf(stderr, "a search failed: %s\n", error.c_str());
    return failed ? 1 : 0;
}

int RunFts5Searches(const std::string& layoutName, const std::string& database,
                    const SearchRun& run) {
    std::vector<Query> queries;
    Fts5Layout layout;
    Fts5Store store;
    std::string error;
    // The searches are read first; an unknown layout name then returns 1 without a message.
    if (!Load(run, &queries) || !ParseLayout(layoutName, &layout)) return 1;
    if (!store.Open(database, layout, &error)) {
        std::fprintf(stderr, "%s: %s\n", database.c_str(), error.c_str());
        return 1;
    }
    // position carries one text's place across its presses. The first press resets it to 0 so
    // every text starts from the beginning, and Next advances it.
    int64_t position = 0;
    auto next = [&](const std::string& text, bool first) {
        if (first) position = 0;
        return !store.Next(Fts5Store::MatchExpression(text), &position).empty();
    };
    auto all = [&](const std::string& text) {
        return static_cast<long>(store.All(Fts5Store::MatchExpression(text)));
    };
    RunQueries(queries, run.withAll, next, all);
    return 0;
}

namespace {

// Reads every page file listed in listFile and hands it to add; prints the
// counts.
template <class Add>
void ForEachListedPage(const std::string& listFile, Add&& add) {
    std::ifstream list(listFile);
    std::string path, reason;
    long pages = 0, skipped = 0;
    while (std::getline(list, path)) {
        PageText page;
        // A page counts as skipped when it cannot be read or when add refuses it; the reason is
        // not printed.
        if (ReadPageText(path, &page, &reason) && add(page))
            ++pages;
        else
            ++skipped;
    }
    std::printf("pages %ld\nskipped %ld\n", pages, skipped);
}

}  // namespace

int RunFts5Indexing(const std::string& layoutName, const std::string& database,
                    const std::string& listFile) {
    Fts5Layout layout;
    Fts5Store store;
    std::string error;
    if (!ParseLayout(layoutName, &layout)) return 1;
    if (!store.Open(database, layout, &error)) {
        std::fprintf(stderr, "%s: %s\n", database.c_str(), error.c_str());
        return 1;
    }
    // A page is counted as added only when store.Add reports success.
    ForEachListedPage(listFile, [&](const PageText& page) {
        return store.Add(page.address, page.title, page.body);
    });
    return 0;
}

int RunPageReading(const std::string& listFile) {
    // add always accepts, so skipped counts only the files that could not be read.
    ForEachListedPage(listFile, [](const PageText&) { return true; });
    return 0;
}

}  // namespace compare
