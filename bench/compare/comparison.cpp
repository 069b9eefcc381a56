/*
 * Drives the measuring runs. A WorkFolder gives each run a folder of its own and points the XDG
 * runtime, config and state variables into it, and InstallPathmere copies the build's module and
 * command line there. IndexCopy then indexes the corpus for Pathmere and for both FTS5 layouts,
 * and DrawSearches, Search and SearchByCommandLine time the searches in child processes started
 * through RunChild. Each side's results gather in a Sides value; its figures, with Target rows
 * built from them, go to PrintReport, whose failed-target count is added to CompareRanked's.
 * Indexing must come first, because the searches are drawn from the FTS5 table with defaults and
 * its page count, and storage is noted only after all indexing.
 */
#include "bench/compare/comparison.h"

#include <chrono>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <system_error>

#include "bench/compare/browsing_comparison.h"
#include "bench/compare/child_run.h"
#include "bench/compare/corpus.h"
#include "bench/compare/figures.h"
#include "bench/compare/fts5_store.h"
#include "bench/compare/queries.h"
#include "bench/compare/ranked_comparison.h"

namespace fs = std::filesystem;

namespace compare {

namespace {

// Fixed seed given to DrawQueries, so runs on the same words draw the same searches; PrintPreamble
// prints it with them.
constexpr uint64_t kQuerySeed = 16;
// The store's bytes per page of this corpus, read by the command line's page
// reader, before the work on speed (the store's format is fixed, so this is
// what "no larger than today" means).
constexpr double kStoragePerPageBefore = 3158;  // 19,332,963 B / 6,123 pages, rounded up
// The same before titles and the parts of joined words were kept, and the
// share they may add.
constexpr double kStoragePerPageBeforeTitles = 2971;
// Multiplies kStoragePerPageBeforeTitles in the last storage target: 2971 x 1.2 gives a bound of
// 3565.2 B per page.
constexpr double kTitlesStorageShare = 1.2;
// Order of the FTS5 sides everywhere: index 0 is the layout with defaults and 1 the lean one,
// matching Sides::fts5, the names MakeSides gives and the layout IndexCopy and Search pass to the
// child processes.
const Fts5Layout kLayouts[] = {Fts5Layout::kDefaults, Fts5Layout::kLean};

// A namespace-scope value, set before main runs, so Say's seconds count from the program's start
// rather than from its first call.
const auto g_start = std::chrono::steady_clock::now();

// A progress line on standard error, with the seconds since the start.
__attribute__((format(printf, 1, 2))) void Say(const char* format, ...) {
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - g_start).count();
    std::fprintf(stderr, "[%5.0f s] ", seconds);
    va_list args;
    va_start(args, format);
    std::vfprintf(stderr, format, args);
    va_end(args);
    std::fprintf(stderr, "\n");
}

// The work folder, removed at the end unless kept.
class WorkFolder {
  public:
    // A given folder is made absolute and created, with errors left to the is_directory check
    // below; otherwise mkdtemp replaces the X's in the pattern's own buffer with a unique name and
    // creates the folder, and m_path stays empty if it fails.
    explicit WorkFolder(const RunOptions& options) : m_keep(options.keep) {
        std::error_code ec;
        if (!options.workFolder.empty()) {
            m_path = fs::absolute(options.workFolder);
            fs::create_directories(m_path, ec);
        } else {
            std::string pattern = (fs::temp_directory_path() / "pathmere-compare-XXXXXX").string();
            if (mkdtemp(pattern.data())) m_path = pattern;
        }
        // An empty m_path is the failure mark that Ok reports; clearing it also keeps the
        // destructor from removing anything.
        if (m_path.empty() || !fs::is_directory(m_path, ec)) {
            m_path.clear();
            return;
        }
        // The lock folder, registry and search position of this run alone.
        for (const char* name : {"XDG_RUNTIME_DIR", "XDG_CONFIG_HOME", "XDG_STATE_HOME"}) {
            // Each variable gets an owner-only (0700) folder under env, and setenv overwrites the
            // variable in this process, so every child process started later inherits these
            // folders instead of the user's.
            const fs::path folder = m_path / "env" / name;
            fs::create_directories(folder, ec);
            fs::permissions(folder, fs::perms::owner_all, ec);
            setenv(name, folder.c_str(), 1);
        }
    }
    // Removal errors are ignored; a kept or never-made folder is left alone.
    ~WorkFolder() {
        std::error_code ec;
        if (!m_keep && !m_path.empty()) fs::remove_all(m_path, ec);
    }
    // Not copyable: two copies would each remove the same folder when destroyed.
    WorkFolder(const WorkFolder&) = delete;
    WorkFolder& operator=(const WorkFolder&) = delete;

    bool Ok() const { return !m_path.empty(); }
    // On a folder that failed, m_path is empty and this yields a bare relative name, so callers
    // check Ok first.
    fs::path operator/(const std::string& name) const { return m_path / name; }
    const fs::path& Path() const { return m_path; }

  private:
    fs::path m_path;
    bool m_keep;
};

// A copy of the module and the command line in folder: the store is the
// data folder the module makes beside itself.
bool InstallPathmere(const std::string& buildFolder, const fs::path& folder) {
    // Each file overwrites any earlier copy, which lets OnKeptWork put the current build over a
    // kept folder; the first file that fails to copy stops the install with a message.
    std::error_code ec;
    fs::create_directories(folder, ec);
    for (const char* file : {"libpathmere.so", "pathmere", "pathmere-host"}) {
        fs::copy_file(fs::path(buildFolder) / file, folder / file,
                      fs::copy_options::overwrite_existing, ec);
        if (ec) {
            std::fprintf(stderr, "cannot copy %s from %s: %s\n", file, buildFolder.c_str(),
                         ec.message().c_str());
            return false;
        }
    }
    return true;
}

// Bytes of the regular files in folder and below.
double FolderBytes(const fs::path& folder) {
    // Sizes are summed as double; an iteration error ends the walk with the total so far.
    double total = 0;
    std::error_code ec;
    for (auto it = fs::recursive_directory_iterator(folder, ec);
         !ec && it != fs::recursive_directory_iterator(); it.increment(ec))
        if (it->is_regular_file(ec)) total += static_cast<double>(it->file_size(ec));
    return total;
}

// Bytes of the files of folder whose names start with prefix (a database
// file with its journal or log).
double FilesBytes(const fs::path& folder, const std::string& prefix) {
    // rfind(prefix, 0) == 0 is a starts-with test, so for a prefix X.db the files X.db, X.db-wal
    // and X.db-journal all count; only the folder's top level is read.
    double total = 0;
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(folder, ec))
        if (entry.is_regular_file(ec) && entry.path().filename().string().rfind(prefix, 0) == 0)
            total += static_cast<double>(entry.file_size(ec));
    return total;
}

// The pathmere store's bytes: everything in the folders beside the module.
double StoreBytes(const fs::path& pathmereFolder) {
    // Only subfolders count: the module and command-line files copied directly into pathmereFolder
    // are left out, so the figure is the store alone.
    double total = 0;
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(pathmereFolder, ec))
        if (entry.is_directory(ec)) total += FolderBytes(entry.path());
    return total;
}

// The number after "key" at the start of a line of file (the first one).
double NumberAfter(const fs::path& file, const std::string& key) {
    // atof reads the number right after the key and gives 0 when none parses; 0 is also returned
    // when no line starts with key or the file cannot be opened, and callers treat a non-positive
    // count as failure. E.g. a line "Imported 42 pages" with key "Imported " gives 42.
    std::ifstream in(file);
    std::string line;
    while (std::getline(in, line))
        if (line.rfind(key, 0) == 0) return std::atof(line.c_str() + key.size());
    return 0;
}

// Base of the table's file name: MakeSides adds ".db" for the database, and NoteStorage uses the
// same name as the prefix of its files.
std::string Fts5Name(Fts5Layout layout) { return std::string("fts5-") + LayoutName(layout); }

// What one side's measuring processes write, and the side's figures.
struct Side {
    SideFigures figures;
    // The SQLite file this side's indexing and searching processes open; left empty on the
    // Pathmere side.
    fs::path database;  // FTS5 only
};

// Pathmere comes first, then the FTS5 layouts in kLayouts order; Figures keeps that order, and
// PrintReport takes the first entry as "ours" for its ratio columns.
struct Sides {
    Side pathmere;
    Side fts5[2];
    std::vector<SideFigures> Figures() const {
        return {pathmere.figures, fts5[0].figures, fts5[1].figures};
    }
};

// Pages and clock and processor seconds add up across calls, so the large run's totals cover every
// copy, while the peak keeps the highest single process rather than a sum.
void NoteIndexing(IndexFigures& index, const ChildResult& run, double pages) {
    index.pages += pages;
    index.seconds += run.seconds;
    index.cpuSeconds += run.cpuSeconds;
    index.peakResidentMb = std::max(index.peakResidentMb, run.peakResidentMb);
}

// Indexes the files of one copy of the corpus on every side: Pathmere by
// `pathmere import OPERANDS`, FTS5 by this program reading the files listed.
// The pages per second (on the clock, per processor second) of this copy
// per side go to rates.
bool IndexCopy(const RunOptions& options, const WorkFolder& work, const fs::path& pathmereFolder,
               const std::vector<std::string>& operands, const std::vector<std::string>& files,
               const std::string& tag, Sides& sides, Figure rates[3]) {
    // The page list is what the FTS5 processes read; the inner block closes the stream so it is
    // flushed before any child opens the file. RunComparison's page-reading process reads
    // pages-corpus.txt, written here under the tag "corpus".
    const fs::path list = work / ("pages-" + tag + ".txt");
    {
        std::ofstream out(list);
        for (const std::string& file : files) out << file << '\n';
    }
    const fs::path log = work / "log.txt";
    // FTS5 with defaults, Pathmere, FTS5 lean: the slow sides apart.
    for (int step = 0; step < 3; ++step) {
        const fs::path output = work / ("index-" + tag + "-" + std::to_string(step) + ".txt");
        // Pathmere's import takes the operands (corpus folders, or a partial copy's files) rather
        // than the list, and its page count is read back from the "Imported " line of its output.
        if (step == 1) {
            std::vector<std::string> argv{(pathmereFolder / "pathmere").string(), "import",
                                          "--no-progress"};
            argv.insert(argv.end(), operands.begin(), operands.end());
            const ChildResult run = RunChild(argv, output.string(), log.string());
            const double pages = NumberAfter(output, "Imported ");
            // The import's exit status is only printed here; the check rests on the process having
            // started and on the page count read back.
            if (!run.started || pages <= 0) {
                std::fprintf(stderr, "pathmere import failed (exit %d; see %s)\n", run.exitStatus,
                             log.c_str());
                return false;
            }
            NoteIndexing(sides.pathmere.figures.index, run, pages);
            // rates[0] is Pathmere and rates[1 + which] the FTS5 layouts, the order of
            // Sides::Figures; e.g. 6000 pages in 12 s on the clock and 10 s of processor give
            // {500, 600}.
            rates[0] = {pages / run.seconds, pages / run.cpuSeconds};
            Say("%s: Pathmere imported %.0f pages in %.1f s (%.0f pages/s, %.1f s of processor, "
                "peak %.1f MB)",
                tag.c_str(), pages, run.seconds, rates[0].value, run.cpuSeconds,
                run.peakResidentMb);
            continue;
        }
        // Step 0 maps to layout 0 (defaults) and step 2 to layout 1 (lean).
        const int which = step == 0 ? 0 : 1;
        Side& side = sides.fts5[which];
        // The FTS5 side runs this same program in its fts5-index mode as a child, so it is timed
        // and its memory measured as a process of its own, like the import.
        const ChildResult run = RunChild({options.self, "fts5-index", LayoutName(kLayouts[which]),
                                          side.database.string(), list.string()},
                                         output.string(), log.string());
        const double pages = NumberAfter(output, "pages ");
        if (!run.started || run.exitStatus != 0 || pages <= 0) {
            std::fprintf(stderr, "FTS5 indexing failed (see %s)\n", log.c_str());
            return false;
        }
        NoteIndexing(side.figures.index, run, pages);
        rates[1 + which] = {pages / run.seconds, pages / run.cpuSeconds};
        Say("%s: %s indexed %.0f pages in %.1f s (%.0f pages/s, %.1f s of processor, peak %.1f MB)",
            tag.c_str(), side.figures.name.c_str(), pages, run.seconds, rates[1 + which].value,
            run.cpuSeconds, run.peakResidentMb);
    }
    return true;
}

// The names become the report's column headings; each FTS5 database lies in the work folder's top
// level, where NoteStorage looks for it.
Sides MakeSides(const WorkFolder& work) {
    Sides sides;
    sides.pathmere.figures.name = "Pathmere";
    for (int i = 0; i < 2; ++i) {
        sides.fts5[i].figures.name = i == 0 ? "FTS5 defaults" : "FTS5 lean";
        sides.fts5[i].database = work / (Fts5Name(kLayouts[i]) + ".db");
    }
    return sides;
}

// Called after all indexing, so the sizes are those of the final stores, including any journal or
// log files beside the databases.
void NoteStorage(const WorkFolder& work, const fs::path& pathmereFolder, Sides& sides) {
    sides.pathmere.figures.index.storageBytes = StoreBytes(pathmereFolder);
    for (int i = 0; i < 2; ++i)
        sides.fts5[i].figures.index.storageBytes =
            FilesBytes(work.Path(), Fts5Name(kLayouts[i]) + ".db");
}

// The searches, drawn from the words of the FTS5 table with defaults (the
// corpus once), saved for the searching processes.
bool DrawSearches(const Side& defaults, size_t count, const fs::path& file) {
    // Every word and its page count are read from the defaults table, then count queries are drawn
    // with the fixed seed against that side's indexed page count, so the side must already be
    // indexed. A short draw counts as failure, so every side gets exactly count searches.
    Fts5Store store;
    std::string error;
    if (!store.Open(defaults.database.string(), Fts5Layout::kDefaults, &error)) {
        std::fprintf(stderr, "%s\n", error.c_str());
        return false;
    }
    WordPages words;
    store.ForEachWord([&](const std::string& word, int64_t pages) { words[word] = pages; });
    const std::vector<Query> queries =
        DrawQueries(words, static_cast<int64_t>(defaults.figures.index.pages), count, kQuerySeed);
    if (queries.size() != count || !SaveQueries(queries, file.string())) {
        std::fprintf(stderr, "cannot draw the searches from the corpus's words\n");
        return false;
    }
    return true;
}

// The searches on every side, each side in a process of its own.
bool Search(const RunOptions& options, const WorkFolder& work, const fs::path& pathmereFolder,
            const fs::path& queries, bool withAll, Sides& sides) {
    // Each side's output file is parsed by ReadSearchFigures into its search figures; Pathmere is
    // searched through its module library loaded in a child, and FTS5 through its database with
    // its layout.
    const fs::path log = work / "log.txt";
    for (int step = 0; step < 3; ++step) {
        // Step 0 is Pathmere, and steps 1 and 2 are the FTS5 layouts in kLayouts order.
        Side& side = step == 0 ? sides.pathmere : sides.fts5[step - 1];
        std::vector<std::string> argv{options.self};
        if (step == 0)
            argv.insert(argv.end(),
                        {"module-search", (pathmereFolder / "libpathmere.so").string()});
        else
            argv.insert(argv.end(),
                        {"fts5-search", LayoutName(kLayouts[step - 1]), side.database.string()});
        argv.push_back(queries.string());
        // "--no-all" leaves out the "all" searches; the large run passes withAll false, and its
        // report omits those rows.
        if (!withAll) argv.push_back("--no-all");
        // The same file names are reused on every call, so a later Search overwrites them.
        const fs::path output = work / ("search-" + std::to_string(step) + ".txt");
        Say("searching: %s", side.figures.name.c_str());
        const ChildResult run = RunChild(argv, output.string(), log.string());
        if (!run.started || run.exitStatus != 0 ||
            !ReadSearchFigures(output.string(), &side.figures.search)) {
            std::fprintf(stderr, "%s: the searches failed (see %s)\n", side.figures.name.c_str(),
                         log.c_str());
            return false;
        }
        Say("searching: %s done in %.1f s", side.figures.name.c_str(), run.seconds);
    }
    return true;
}

// One `pathmere next WORDS` process per search on the store, each followed
// by the same command on an empty store.
CommandLineFigures SearchByCommandLine(const fs::path& pathmereFolder, const fs::path& emptyFolder,
                                       const fs::path& queriesFile) {
    // Each query's text is split on whitespace into separate arguments. Times are kept in
    // milliseconds, the full store's runs in next and the empty store's in emptyStart, which
    // PrintReport subtracts to show the work beyond starting a process.
    CommandLineFigures figures;
    std::vector<Query> queries;
    LoadQueries(queriesFile.string(), &queries);
    Say("searching: %zu `pathmere next` processes on each store", queries.size());
    for (const Query& query : queries) {
        for (const fs::path& folder : {pathmereFolder, emptyFolder}) {
            std::vector<std::string> argv{(folder / "pathmere").string(), "next"};
            std::istringstream words(query.text);
            for (std::string word; words >> word;) argv.push_back(word);
            const ChildResult run = RunChild(argv, "/dev/null", "/dev/null");
            // A process that could not start is left out of the times; one that started is timed
            // whatever its exit status.
            if (!run.started) continue;
            // Exit statuses 0 and 1 both pass as normal; anything above 1 or negative is counted,
            // and its times are still added.
            if (run.exitStatus > 1 || run.exitStatus < 0) ++figures.exitedAbove1;
            (folder == emptyFolder ? figures.emptyStart : figures.next)
                .Add(run.seconds * 1000, run.cpuSeconds * 1000);
        }
    }
    return figures;
}

// The smaller of the two FTS5 tables' figures, on the clock and in
// processor time each.
Figure FasterFts5(const Sides& sides, Figure (*figure)(const SideFigures&)) {
    const Figure a = figure(sides.fts5[0].figures), b = figure(sides.fts5[1].figures);
    return {std::min(a.value, b.value), std::min(a.cpu, b.cpu)};
}

// Builds the "2 x the faster FTS5's" bounds: a faster median of 0.4 ms on the clock and 0.3 ms of
// processor gives 0.8 and 0.6.
Figure Times2(Figure figure) { return {2 * figure.value, 2 * figure.cpu}; }
Figure NextMedian(const SideFigures& s) { return MedianOf(s.search.next); }
Figure AllP95(const SideFigures& s) { return Percentile95Of(s.search.all); }
// The NAN processor part makes Shown print the value alone and Verdict print "-" for the processor
// column.
Figure Plain(double value) { return {value, NAN}; }
// The same bound for the clock and for processor time.
Figure Milliseconds(double ms) { return {ms, ms}; }

// Prints the first three corpus folders, which is the whole list CorpusFolders returns.
void PrintPreamble(const char* what, const RunOptions& options, const WorkFolder& work) {
    std::printf(
        "%s\nCorpus: %s, %s, %s. %zu searches of one to three words drawn with seed %llu.\n"
        "Times are medians of single runs on a shared machine; they vary with its load.\n"
        "Work folder: %s\n",
        what, CorpusFolders()[0].c_str(), CorpusFolders()[1].c_str(), CorpusFolders()[2].c_str(),
        options.searches, static_cast<unsigned long long>(kQuerySeed), work.Path().c_str());
}

}  // namespace

// Returns -1 as soon as setup, indexing or searching fails; otherwise the report's failed-target
// count plus the ranked comparison's, or -1 when the ranked comparison returns a negative value.
int RunComparison(const RunOptions& options) {
    WorkFolder work(options);
    if (!work.Ok()) return -1;
    const fs::path pathmereFolder = work / "pathmere";
    // A second install that is never imported into; its command line gives the cost of starting a
    // process on an empty store.
    const fs::path emptyFolder = work / "pathmere-empty";
    if (!InstallPathmere(options.buildFolder, pathmereFolder) ||
        !InstallPathmere(options.buildFolder, emptyFolder))
        return -1;
    std::vector<std::string> files;
    for (const std::string& folder : CorpusFolders()) {
        const std::vector<std::string> inside = PageFilesUnder(folder);
        if (inside.empty()) {
            std::fprintf(stderr, "no pages in %s: run tools/install-deps\n", folder.c_str());
            return -1;
        }
        files.insert(files.end(), inside.begin(), inside.end());
    }
    Say("corpus: %zu page files", files.size());
    Sides sides = MakeSides(work);
    Figure rates[3];
    // The operands are the corpus folders themselves, so import walks them, while FTS5 reads the
    // same files from the sorted list.
    if (!IndexCopy(options, work, pathmereFolder, CorpusFolders(), files, "corpus", sides, rates))
        return -1;
    NoteStorage(work, pathmereFolder, sides);
    // The page reader both sides share, alone, measured the same way.
    Say("reading the pages alone");
    // read-pages runs only the page reader on the list IndexCopy wrote, so its rate can be set
    // beside both sides' whole-path indexing rates.
    const ChildResult reading =
        RunChild({options.self, "read-pages", (work / "pages-corpus.txt").string()},
                 (work / "read-pages.txt").string(), (work / "log.txt").string());
    const fs::path queries = work / "searches.txt";
    // The searches are drawn only after indexing, because DrawSearches reads the defaults table
    // and its page count.
    if (!DrawSearches(sides.fts5[0], options.searches, queries) ||
        !Search(options, work, pathmereFolder, queries, true, sides))
        return -1;
    const CommandLineFigures commandLine =
        SearchByCommandLine(pathmereFolder, emptyFolder, queries);

    const SideFigures& ours = sides.pathmere.figures;
    // Indexing rows pass extra flags: Verdict compares with >= when atLeast is set, and reports a
    // miss as "not yet", which is not counted, when aim is set. E.g. a lean rate of 800 pages/s
    // gives the second indexing row a bound of 400, and the two storage rows bounds of 3158 and
    // 3565.2 B.
    const std::vector<Target> targets = {
        {"next, median ms (2 x the faster FTS5's)", NextMedian(ours),
         Times2(FasterFts5(sides, NextMedian))},
        {"next, p95 ms", Percentile95Of(ours.search.next), Milliseconds(1)},
        {"full circle finding nothing, median ms", MedianOf(ours.search.circle), Milliseconds(5)},
        {"all, p95 ms (2 x the faster FTS5's)", AllP95(ours), Times2(FasterFts5(sides, AllP95))},
        {"command line next, whole process, median ms", MedianOf(commandLine.next),
         Milliseconds(15)},
        {"command line start on an empty store, median ms", MedianOf(commandLine.emptyStart),
         Milliseconds(5)},
        {"indexing, pages/s (FTS5 defaults')",
         {ours.index.PagesPerSecond(), ours.index.PagesPerCpuSecond()},
         {sides.fts5[0].figures.index.PagesPerSecond(),
          sides.fts5[0].figures.index.PagesPerCpuSecond()},
         true},
        {"indexing, pages/s (half of FTS5 lean's)",
         {ours.index.PagesPerSecond(), ours.index.PagesPerCpuSecond()},
         {sides.fts5[1].figures.index.PagesPerSecond() / 2,
          sides.fts5[1].figures.index.PagesPerCpuSecond() / 2},
         true,
         true},
        {"peak resident memory while indexing, MB", Plain(ours.index.peakResidentMb), Plain(32)},
        {"storage per page, B (before the work on speed)", Plain(ours.index.StoragePerPage()),
         Plain(kStoragePerPageBefore)},
        {"storage per page, B (1.2 x before titles and parts of joined words)",
         Plain(ours.index.StoragePerPage()),
         Plain(kStoragePerPageBeforeTitles * kTitlesStorageShare)},
    };
    PrintPreamble("Pathmere and SQLite FTS5 on the same pages and searches, in one run.", options,
                  work);
    std::printf(
        "Reading the pages alone (the HTML5 page reader both sides use): %.1f s, %.0f pages/s "
        "(%.0f per processor second), peak resident memory %.1f MB\n",
        reading.seconds, static_cast<double>(files.size()) / reading.seconds,
        static_cast<double>(files.size()) / reading.cpuSeconds, reading.peakResidentMb);
    // true keeps the "all" rows, since these searches ran them.
    const int failed = PrintReport("The corpus once", sides.Figures(), &commandLine, targets, true);
    // The ranked comparison reuses the defaults table and the same searches file.
    const int rankedFailed =
        CompareRanked(options.self, work.Path(), pathmereFolder, sides.fts5[0].database, queries);
    return rankedFailed < 0 ? -1 : failed + rankedFailed;
}

// Runs compare(work, pathmereFolder) on the work folder a run kept, with
// the build folder's module in it.
template <class Compare>
int OnKeptWork(const RunOptions& options, Compare&& compare) {
    // keep is forced true so the destructor leaves the earlier run's folder in place. WorkFolder
    // still points the XDG variables into that folder's env subfolders, and InstallPathmere
    // overwrites the module and command line there with the build's.
    RunOptions kept = options;
    kept.keep = true;  // the folder is the run's, not this command's
    WorkFolder work(kept);
    if (!work.Ok()) return -1;
    const fs::path pathmereFolder = work / "pathmere";
    if (!InstallPathmere(options.buildFolder, pathmereFolder)) return -1;
    return compare(work, pathmereFolder);
}

int RunKnownItems(const RunOptions& options) {
    // Uses the defaults table and searches.txt under the names RunComparison and
    // RunLargeComparison gave them.
    return OnKeptWork(options, [&](const WorkFolder& work, const fs::path& pathmereFolder) {
        return CompareRanked(options.self, work.Path(), pathmereFolder,
                             work / (Fts5Name(Fts5Layout::kDefaults) + ".db"),
                             work / "searches.txt");
    });
}

int RunBrowsing(const RunOptions& options) {
    return OnKeptWork(options, [&](const WorkFolder& work, const fs::path& pathmereFolder) {
        return CompareBrowsing(options.self, work.Path(), pathmereFolder,
                               work / (Fts5Name(Fts5Layout::kDefaults) + ".db"),
                               work / "searches.txt",
                               {options.searches, options.presses, options.captures});
    });
}

// The corpus is indexed again and again, each copy under new linked paths, until largePages pages
// are in. The searches are drawn after the first copy and run once at the end, without the "all"
// searches.
int RunLargeComparison(const RunOptions& options) {
    WorkFolder work(options);
    if (!work.Ok()) return -1;
    const fs::path pathmereFolder = work / "pathmere";
    if (!InstallPathmere(options.buildFolder, pathmereFolder)) return -1;
    Sides sides = MakeSides(work);
    const fs::path queries = work / "searches.txt";
    Figure firstRates[3], lastRates[3];
    long copy = 0;
    // copy counts the copies made, a last partial one included, and ends as the number printed in
    // the heading.
    for (long pages = 0; pages < options.largePages; ++copy) {
        // The corpus again under other addresses: links to its folders.
        const fs::path copyFolder = work / ("copies/" + std::to_string(copy));
        std::error_code ec;
        fs::create_directories(copyFolder, ec);
        std::vector<std::string> operands, files;
        for (size_t i = 0; i < CorpusFolders().size(); ++i) {
            const fs::path link = copyFolder / std::to_string(i);
            // Links 0, 1, 2 in each copy folder point at the corpus folders; PageFilesUnder opens
            // the link it is given as its starting folder, so the file names come out under the
            // link's path.
            fs::create_directory_symlink(CorpusFolders()[i], link, ec);
            operands.push_back(link.string());
            for (const std::string& file : PageFilesUnder(link.string())) files.push_back(file);
        }
        if (files.empty()) {
            std::fprintf(stderr, "no pages in the corpus: run tools/install-deps\n");
            return -1;
        }
        // The last copy in part, its files named one by one.
        const bool whole = pages + static_cast<long>(files.size()) <= options.largePages;
        if (!whole) {
            // Keeps the first files of the sorted list. The operands become those files instead of
            // the folders, so import takes exactly them.
            files.resize(static_cast<size_t>(options.largePages - pages));
            operands = files;
        }
        Figure rates[3];
        if (!IndexCopy(options, work, pathmereFolder, operands, files,
                       "copy" + std::to_string(copy), sides, rates))
            return -1;
        // Drawn once after the first copy, so the words and the page count are those of the corpus
        // once, as in RunComparison.
        if (copy == 0) {
            std::copy(rates, rates + 3, firstRates);
            if (!DrawSearches(sides.fts5[0], options.searches, queries)) return -1;
        }
        // A part of a copy says little about the rate: the last whole copy's counts.
        if (whole) std::copy(rates, rates + 3, lastRates);
        pages += static_cast<long>(files.size());
    }
    NoteStorage(work, pathmereFolder, sides);
    // withAll false: the large store is searched without the "all" searches.
    if (!Search(options, work, pathmereFolder, queries, false, sides)) return -1;

    const SideFigures& ours = sides.pathmere.figures;
    // The indexing row passes when the last whole copy's rate is at least half the first copy's;
    // e.g. a first copy at 500 pages/s gives a bound of 250.
    const std::vector<Target> targets = {
        {"next, p95 ms", Percentile95Of(ours.search.next), Milliseconds(10)},
        {"full circle finding nothing, median ms", MedianOf(ours.search.circle), Milliseconds(50)},
        {"peak resident memory of the searching process, MB", Plain(ours.search.peakResidentMb),
         Plain(128)},
        {"indexing rate of the last whole copy, pages/s (half the first copy's)",
         lastRates[0],
         {firstRates[0].value / 2, firstRates[0].cpu / 2},
         true},
    };
    PrintPreamble("Pathmere and SQLite FTS5 on a large store, in one run.", options, work);
    std::printf("Pages/s (per processor second) of the first and of the last whole copy:");
    for (int i = 0; i < 3; ++i)
        std::printf(" %s %.0f (%.0f) -> %.0f (%.0f);", sides.Figures()[i].name.c_str(),
                    firstRates[i].value, firstRates[i].cpu, lastRates[i].value, lastRates[i].cpu);
    std::printf("\n");
    // nullptr leaves out the command-line section, and false leaves out the "all" rows, matching
    // the "--no-all" searches.
    const int failed = PrintReport(
        "The corpus imported " + std::to_string(copy) + " times (searches without \"all\")",
        sides.Figures(), nullptr, targets, false);
    // The ranked list on the large store, beside FTS5's bm25 order on the same pages.
    const int rankedFailed =
        CompareRanked(options.self, work.Path(), pathmereFolder, sides.fts5[0].database, queries);
    return rankedFailed < 0 ? -1 : failed + rankedFailed;
}

}  // namespace compare
