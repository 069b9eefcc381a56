// The browsing loop and the cold process (see browsing_comparison.h).
#include "bench/compare/browsing_comparison.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <vector>

#include "bench/compare/child_run.h"
#include "bench/compare/corpus.h"
#include "bench/compare/figures.h"
#include "bench/compare/queries.h"

namespace fs = std::filesystem;

namespace compare {

namespace {

// Above this many pages the cold process may take the larger bound.
constexpr double kLargeStorePages = 50000;
// Bounds in processor ms on a fresh process for words on no page. The larger bound applies only
// when PagesOfStore exceeds kLargeStorePages.
constexpr double kColdBoundMs = 10, kColdBoundLargeMs = 50;
// Bound on the host's peak resident memory during the loop with captures, in MB.
constexpr double kHostPeakBoundMb = 32;
// MeasureCold takes at most this many "absent" and this many "common" searches, so at most 40
// timed processes.
constexpr size_t kColdSearches = 20;  // of each kind

// The figures of one loop child. The presses come from ReadSearchFigures, and the captures come
// from the "capture WALL CPU" lines of the same output.
struct LoopFigures {
    SearchFigures search;
    Times capture;
};

// argv is this program with a loop command at argv[1]. Its output is parsed and its errors are
// appended to log. It returns false when the child did not start, exited nonzero, or its search
// figures cannot be read; capture lines are then not read.
bool MeasureLoop(const std::vector<std::string>& argv, const fs::path& output, const fs::path& log,
                 LoopFigures* figures) {
    // The message relies on --no-capture being the last argument, which CompareBrowsing keeps.
    std::fprintf(stderr, "browsing loop: %s %s\n", argv[1].c_str(),
                 argv.back() == "--no-capture" ? "without captures" : "with captures");
    const ChildResult run = RunChild(argv, output.string(), log.string());
    if (!run.started || run.exitStatus != 0 ||
        !ReadSearchFigures(output.string(), &figures->search)) {
        std::fprintf(stderr, "%s: the browsing loop failed (see %s)\n", argv[1].c_str(),
                     log.c_str());
        return false;
    }
    // A second pass over the same output. A line adds a capture timing only when it parses as a
    // key and two numbers and the key is "capture", so "next 1.2 0.8" is dropped.
    std::ifstream in(output);
    std::string key;
    double wall = 0, cpu = 0;
    for (std::string line; std::getline(in, line);) {
        std::istringstream fields(line);
        if (fields >> key >> wall >> cpu && key == "capture") figures->capture.Add(wall, cpu);
    }
    return true;
}

// Instructions of one run of argv under callgrind; NAN without valgrind.
double Instructions(const std::vector<std::string>& argv, const fs::path& work) {
    if (!fs::exists("/usr/bin/valgrind")) return NAN;
    const fs::path out = work / "callgrind.cold";
    std::vector<std::string> command{"/usr/bin/valgrind", "--tool=callgrind",
                                     "--callgrind-out-file=" + out.string()};
    command.insert(command.end(), argv.begin(), argv.end());
    // The child's output, errors and exit status are not used; the figure comes only from the
    // callgrind file.
    RunChild(command, "/dev/null", "/dev/null");
    std::ifstream in(out);
    for (std::string line; std::getline(in, line);)
        if (line.rfind("summary:", 0) == 0) return std::atof(line.c_str() + 8);
    return NAN;
}

// The fresh processes' timings, in ms, for each kind, with instruction counts of single runs under
// callgrind.
struct ColdFigures {
    Times fruitless, common;
    // Counts processes whose exit status was above 1, or -1 for one killed by a signal.
    int exitedAbove1 = 0;
    // Each stays NAN until the first search of its kind runs under callgrind, and stays NAN
    // without valgrind.
    double fruitlessInstructions = NAN, commonInstructions = NAN;
    // The first fresh process for words on no page after the captures: it
    // checks whole the records that no process checked since they changed
    // and saves their places for the processes after it.
    double firstAfterWriteInstructions = NAN;
};

// Fresh `pathmere next` processes: the searches with a word no page holds
// and those of common words only.
ColdFigures MeasureCold(const fs::path& pathmereFolder, const fs::path& work,
                        const fs::path& queriesFile) {
    ColdFigures figures;
    std::vector<Query> queries;
    // The result of LoadQueries is not checked.
    LoadQueries(queriesFile.string(), &queries);
    size_t fruitless = 0, common = 0;
    for (const Query& query : queries) {
        const bool isFruitless = query.kind == "absent";
        // Searches of any kind other than "absent" or "common" are skipped.
        if (!isFruitless && query.kind != "common") continue;
        // taken is the counter of this search's kind, so one loop caps each kind separately.
        size_t& taken = isFruitless ? fruitless : common;
        if (taken == kColdSearches) continue;
        // The process is pathmere next with the search's words split on whitespace, so "red fox"
        // runs `pathmere next red fox`.
        std::vector<std::string> argv{(pathmereFolder / "pathmere").string(), "next"};
        std::istringstream words(query.text);
        for (std::string word; words >> word;) argv.push_back(word);
        // The first absent search runs under callgrind twice. The first run is the first process
        // after the loops' captures; the second, right after it, gives fruitlessInstructions for a
        // process that no longer has that checking to do. Both come before any timed process.
        if (taken == 0 && isFruitless)
            figures.firstAfterWriteInstructions = Instructions(argv, work);
        if (taken == 0)
            (isFruitless ? figures.fruitlessInstructions : figures.commonInstructions) =
                Instructions(argv, work);
        // Counted before the timed run, so a process that fails to start still uses one of the
        // kColdSearches places.
        ++taken;
        const ChildResult run = RunChild(argv, "/dev/null", "/dev/null");
        if (!run.started) continue;
        // Statuses 0 and 1 are not counted.
        if (run.exitStatus > 1 || run.exitStatus < 0) ++figures.exitedAbove1;
        (isFruitless ? figures.fruitless : figures.common)
            .Add(run.seconds * 1000, run.cpuSeconds * 1000);
    }
    return figures;
}

// The pages the run imported into the store (each copy's import output).
double PagesOfStore(const fs::path& work) {
    // Sums the numbers after "Imported " in each file of work named index-…-1.txt. For example,
    // 30000 and 25000 give 55000, which is above kLargeStorePages. The result is 0 when work
    // cannot be listed or holds no such file.
    double pages = 0;
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(work, ec)) {
        const std::string name = entry.path().filename().string();
        if (name.rfind("index-", 0) != 0 || !name.ends_with("-1.txt")) continue;
        std::ifstream in(entry.path());
        for (std::string line; std::getline(in, line);)
            if (line.rfind("Imported ", 0) == 0) pages += std::atof(line.c_str() + 9);
    }
    return pages;
}

// The page files of the store, as imported: the copies of a large run
// (copies/N/F, in order) or the corpus's folders, up to pages files. False
// when the list cannot be written.
bool WriteStorePages(const fs::path& work, double pages, const fs::path& list) {
    std::vector<std::string> folders;
    std::error_code ec;
    // With a copies folder, the folders are copies/0/0, copies/0/1 and so on, one for each corpus
    // folder in each copy. They stop at the first copy number with no folder.
    if (fs::is_directory(work / "copies", ec)) {
        for (size_t copy = 0; fs::is_directory(work / "copies" / std::to_string(copy), ec); ++copy)
            for (size_t i = 0; i < CorpusFolders().size(); ++i)
                folders.push_back((work / "copies" / std::to_string(copy) / std::to_string(i)));
    } else {
        folders = CorpusFolders();
    }
    std::ofstream out(list);
    size_t written = 0;
    for (const std::string& folder : folders)
        for (const std::string& file : PageFilesUnder(folder)) {
            // The check comes before the write, so pages 2.5 lists three files, and pages 0 lists
            // none.
            if (static_cast<double>(written++) >= pages) return static_cast<bool>(out);
            out << file << '\n';
        }
    // False when the list could not be opened or written.
    return static_cast<bool>(out);
}

// Ratios are ours over theirs; for example, 2.0 (1.0) against 4.0 (0.5) prints x0.50 (x2.00).
void PrintRow(const char* what, Figure ours, Figure theirs) {
    std::printf("| %s | %.3f (%.3f) | %.3f (%.3f) | x%.2f (x%.2f) |\n", what, ours.value, ours.cpu,
                theirs.value, theirs.cpu, ours.value / theirs.value, ours.cpu / theirs.cpu);
}

// The first field of /proc/loadavg, the one-minute load average; NAN when it cannot be read.
double LoadAverage() {
    std::ifstream in("/proc/loadavg");
    double load = NAN;
    in >> load;
    return load;
}

}  // namespace

int CompareBrowsing(const std::string& self, const fs::path& work, const fs::path& pathmereFolder,
                    const fs::path& database, const fs::path& queries, const BrowseLength& length) {
    // All loop children append their errors to this one log.
    const fs::path log = work / "log.txt";
    const std::string host = (pathmereFolder / "pathmere-host").string();
    // pages sets both how many files the browsed list may hold and which cold bound applies.
    const double pages = PagesOfStore(work);
    std::vector<std::string> limitArgs;
    // limitArgs gathers the options passed to every loop child.
    if (length.limit > 0) limitArgs = {"--limit", std::to_string(length.limit)};
    // Only a browse with a number of presses writes the browsed list and passes presses, captures
    // and the list.
    if (length.presses > 0) {
        const fs::path browsed = work / "browsed-pages.txt";
        if (!WriteStorePages(work, pages, browsed)) {
            std::fprintf(stderr, "cannot write %s\n", browsed.c_str());
            return -1;
        }
        for (const std::string& arg :
             {std::string("--presses"), std::to_string(length.presses), std::string("--captures"),
              std::to_string(length.captures), std::string("--browsed"), browsed.string()})
            limitArgs.push_back(arg);
    }
    LoopFigures hostLoop, hostStill, ftsLoop, ftsStill;
    const double loadBefore = LoadAverage();
    struct Run {
        const char* command;
        std::string store;
        bool capture;
        LoopFigures* figures;
        const char* output;
    };
    // The runs without captures come first, so they search stores that no capture has changed yet.
    // The cold processes come after every capture.
    const Run runs[] = {
        {"host-loop", host, false, &hostStill, "loop-host-still.txt"},
        {"fts5-loop", database.string(), false, &ftsStill, "loop-fts5-still.txt"},
        {"host-loop", host, true, &hostLoop, "loop-host.txt"},
        {"fts5-loop", database.string(), true, &ftsLoop, "loop-fts5.txt"},
    };
    for (const Run& run : runs) {
        std::vector<std::string> argv{self, run.command, run.store, queries.string()};
        argv.insert(argv.end(), limitArgs.begin(), limitArgs.end());
        // Kept last, since MeasureLoop reads argv.back() for its message.
        if (!run.capture) argv.push_back("--no-capture");
        // Any failed loop ends the comparison with -1 before the cold processes run.
        if (!MeasureLoop(argv, work / run.output, log, run.figures)) return -1;
    }
    std::fprintf(stderr, "cold processes: `pathmere next`\n");
    const ColdFigures cold = MeasureCold(pathmereFolder, work, queries);
    const double loadAfter = LoadAverage();

    // The number of presses is the count of next timings plus circle timings.
    std::printf(
        "\nThe browsing loop through pathmere-host's frames, %zu presses with %zu captures "
        "between them (%zu presses without); %.0f pages; load average %.1f before, %.1f after "
        "(a shared machine)\n\n",
        hostLoop.search.next.wall.size() + hostLoop.search.circle.wall.size(),
        hostLoop.capture.wall.size(),
        hostStill.search.next.wall.size() + hostStill.search.circle.wall.size(), pages, loadBefore,
        loadAfter);
    std::printf(
        "| Figure, ms (processor ms) | Pathmere host | FTS5 defaults | ratio |\n"
        "|---|---|---|---|\n");
    PrintRow("next, capture between presses, median", MedianOf(hostLoop.search.next),
             MedianOf(ftsLoop.search.next));
    PrintRow("next, capture between presses, p95", Percentile95Of(hostLoop.search.next),
             Percentile95Of(ftsLoop.search.next));
    PrintRow("full circle finding nothing, capture between, median",
             MedianOf(hostLoop.search.circle), MedianOf(ftsLoop.search.circle));
    PrintRow("full circle finding nothing, capture between, p95",
             Percentile95Of(hostLoop.search.circle), Percentile95Of(ftsLoop.search.circle));
    PrintRow("next, no capture, median", MedianOf(hostStill.search.next),
             MedianOf(ftsStill.search.next));
    PrintRow("next, no capture, p95", Percentile95Of(hostStill.search.next),
             Percentile95Of(ftsStill.search.next));
    PrintRow("full circle, no capture, median", MedianOf(hostStill.search.circle),
             MedianOf(ftsStill.search.circle));
    PrintRow("capture (page frame and flush; FTS5 delete and insert), median",
             MedianOf(hostLoop.capture), MedianOf(ftsLoop.capture));
    std::printf("| peak resident memory, MB, with captures | %.1f | %.1f | |\n",
                hostLoop.search.peakResidentMb, ftsLoop.search.peakResidentMb);
    std::printf("| peak resident memory, MB, no capture | %.1f | %.1f | |\n",
                hostStill.search.peakResidentMb, ftsStill.search.peakResidentMb);

    const Figure fruitless = MedianOf(cold.fruitless), common = MedianOf(cold.common);
    std::printf(
        "\nFresh `pathmere next` processes, ms (processor ms): words on no page "
        "(%zu) median %.2f (%.2f), p95 %.2f (%.2f), %.1f M instructions; common words "
        "(%zu) median %.2f (%.2f), p95 %.2f (%.2f), %.1f M instructions; %d exited "
        "above 1; the first fresh process after the captures (words on no page) %.1f M "
        "instructions\n",
        cold.fruitless.wall.size(), fruitless.value, fruitless.cpu,
        Percentile95Of(cold.fruitless).value, Percentile95Of(cold.fruitless).cpu,
        cold.fruitlessInstructions / 1e6, cold.common.wall.size(), common.value, common.cpu,
        Percentile95Of(cold.common).value, Percentile95Of(cold.common).cpu,
        cold.commonInstructions / 1e6, cold.exitedAbove1, cold.firstAfterWriteInstructions / 1e6);

    // Scales both the value and the processor figure of f by k, for the targets set at twice
    // FTS5's p95.
    auto times = [](Figure f, double k) { return Figure{f.value * k, f.cpu * k}; };
    // Strictly above: 60000 pages gives 50 ms, and 50000 gives 10 ms.
    const double coldBound = pages > kLargeStorePages ? kColdBoundLargeMs : kColdBoundMs;
    // Each target pairs the host's figure with the figure it is held to. The cold, memory and exit
    // targets set only the processor or the value field and leave the other NAN.
    const std::vector<Target> targets = {
        {"browsing loop, next median (FTS5 defaults' with delete+insert)",
         MedianOf(hostLoop.search.next), MedianOf(ftsLoop.search.next)},
        {"browsing loop, next p95 (2x FTS5's)", Percentile95Of(hostLoop.search.next),
         times(Percentile95Of(ftsLoop.search.next), 2)},
        {"browsing loop, full circle median (FTS5's)", MedianOf(hostLoop.search.circle),
         MedianOf(ftsLoop.search.circle)},
        {"browsing loop, full circle p95 (2x FTS5's)", Percentile95Of(hostLoop.search.circle),
         times(Percentile95Of(ftsLoop.search.circle), 2)},
        {"fresh `pathmere next`, words on no page, processor ms",
         {NAN, fruitless.cpu},
         {NAN, coldBound}},
        {"host peak memory in the browsing loop, MB",
         {hostLoop.search.peakResidentMb, NAN},
         {kHostPeakBoundMb, NAN}},
        {"`pathmere next` processes that exited above 1",
         {double(cold.exitedAbove1), NAN},
         {0, NAN}},
    };
    // The number PrintTargets returns becomes the result of CompareBrowsing.
    return PrintTargets(targets);
}

}  // namespace compare
