// Page search benchmark over a store of real pages, against SQLite FTS5 on
// the same pages and queries, measured in the same run.
//
// Corpus: the HTML of Debian's python3.11-doc package
// (/usr/share/doc/python3.11/html, installed by tools/install-deps). Its 530
// documents are split the way a reader meets them through links: each
// document's opening part (its address) and each of its sections (the
// address with "#<section id>"), about 5,090 pages in all. Each page is
// captured through CPageCapture (the body HTML stripped and cut into words
// as in the browser) from a small in-memory browser, and its word set is
// indexed into a fresh page store in a temporary folder through the
// indexing worker's own run (IndexPage: CPageRecord, AddWord, Save). The
// same word set of each page, words joined by blanks, is one row of an FTS5
// table (ascii tokenizer with ".,'_" as word characters and ASCII case
// folding, as the page search matches words), in a database file in the
// same folder. The store is built once per run.
//
// Measured, for Pathmere's FindNextPage and for the FTS5 query that answers
// the same question ("the next page after the position that holds every
// word and is not the page shown"):
//   FirstMatch/<n>    a new search text: the first matching page
//   NothingFound/<n>  a search that goes round the whole store and finds
//                     nothing (an unknown word; words never on one page)
// Counter peak_heap_kb: the largest growth of live heap bytes during one
// search (malloc, free and friends are counted by this program). At the end
// the run prints each Pathmere figure as a ratio to its FTS5 counterpart.
// Skips with a message when the corpus is missing.
#include <benchmark/benchmark.h>
#include <malloc.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "browser/indexing_handoff.h"
#include "browser/indexing_worker.h"
#include "browser/page_capture.h"
#include "browser/page_job.h"
#include "host/runtime_context.h"
#include "html_corpus.h"
#include "platform/text_codec.h"
#include "search/search_state.h"
#include "store/body_store.h"
#include "tests/support/fake_browser.h"

#ifdef PATHMERE_HAVE_SQLITE
#include <sqlite3.h>
#endif

namespace fs = std::filesystem;

// --- heap accounting -------------------------------------------------------
// This program's own malloc family forwards to the C library's allocator and
// keeps the live heap bytes and their high-water mark. Not with the address
// sanitizer, which brings its own allocator.
#if !defined(__SANITIZE_ADDRESS__)
#define SEARCH_BENCH_COUNTS_HEAP 1
extern "C" {
void* __libc_malloc(size_t size);
void* __libc_calloc(size_t count, size_t size);
void* __libc_realloc(void* block, size_t size);
void* __libc_memalign(size_t alignment, size_t size);
void __libc_free(void* block);
}

namespace {
std::atomic<int64_t> g_liveHeap{0};
std::atomic<int64_t> g_peakHeap{0};

void NoteHeap(int64_t change) {
    const int64_t live = g_liveHeap.fetch_add(change, std::memory_order_relaxed) + change;
    int64_t peak = g_peakHeap.load(std::memory_order_relaxed);
    while (live > peak &&
           !g_peakHeap.compare_exchange_weak(peak, live, std::memory_order_relaxed)) {
    }
}
int64_t Usable(void* block) { return block ? static_cast<int64_t>(malloc_usable_size(block)) : 0; }
}  // namespace

extern "C" {
void* malloc(size_t size) noexcept {
    void* block = __libc_malloc(size);
    NoteHeap(Usable(block));
    return block;
}
void* calloc(size_t count, size_t size) noexcept {
    void* block = __libc_calloc(count, size);
    NoteHeap(Usable(block));
    return block;
}
void* realloc(void* block, size_t size) noexcept {
    const int64_t before = Usable(block);
    void* moved = __libc_realloc(block, size);
    if (moved || size == 0) NoteHeap(Usable(moved) - before);
    return moved;
}
void free(void* block) noexcept {
    NoteHeap(-Usable(block));
    __libc_free(block);
}
void* memalign(size_t alignment, size_t size) noexcept {
    void* block = __libc_memalign(alignment, size);
    NoteHeap(Usable(block));
    return block;
}
void* aligned_alloc(size_t alignment, size_t size) noexcept { return memalign(alignment, size); }
int posix_memalign(void** out, size_t alignment, size_t size) noexcept {
    void* block = memalign(alignment, size);
    if (!block) return 12;  // ENOMEM
    *out = block;
    return 0;
}
}
#endif

namespace {

// Runs fn and gives the largest growth of live heap bytes during it, in kB
// (-1 when this build does not count).
template <class Fn>
double PeakHeapKb(Fn&& fn) {
#ifdef SEARCH_BENCH_COUNTS_HEAP
    const int64_t start = g_liveHeap.load();
    g_peakHeap.store(start);
    fn();
    return static_cast<double>(g_peakHeap.load() - start) / 1024.0;
#else
    fn();
    return -1;
#endif
}

// --- corpus ----------------------------------------------------------------

using bench_corpus::Between;
using bench_corpus::kCorpusFolder;
using bench_corpus::ReadFileText;
constexpr size_t kWantedPages = 5000;

// One page as the browser would show it: address, title, body HTML (UTF-8).
struct CorpusPage {
    std::string address;
    std::string title;
    std::string body;
};

// The pages of one document: its opening part and each section.
std::vector<CorpusPage> SplitDocument(const fs::path& path) {
    const std::string html = ReadFileText(path);
    const std::string address = "file://" + path.string();
    const std::string title = Between(html, "<title>", "</title>");
    const size_t bodyStart = html.find("<body");
    const std::string body = bodyStart == std::string::npos ? html : html.substr(bodyStart);
    static const std::string kSection = "<section id=\"";
    std::vector<CorpusPage> pages;
    size_t at = body.find(kSection);
    pages.push_back({address, title, body.substr(0, at)});
    while (at != std::string::npos) {
        const size_t next = body.find(kSection, at + 1);
        const size_t idStart = at + kSection.size();
        const std::string id = body.substr(idStart, body.find('"', idStart) - idStart);
        pages.push_back(
            {address + "#" + id, title,
             body.substr(at, next == std::string::npos ? std::string::npos : next - at)});
        at = next;
    }
    return pages;
}

std::vector<fs::path> CorpusFiles() { return bench_corpus::HtmlFiles(); }

// The job of the capture under way, taken instead of starting a worker.
std::unique_ptr<CPageJob> g_capturedJob;
void KeepJob(CPageJob* job) { g_capturedJob.reset(job); }

// A page's word set as one text: its words joined by blanks.
std::string WordText(const CDictionary& words) {
    std::string text, word;
    CDictionaryWordIterator walk;
    for (PageMask m = walk.Start(words, PageMask::Full(), word); m.Any(); m = walk.Next(word)) {
        if (!text.empty()) text.push_back(' ');
        text += word;
    }
    return text;
}

#ifdef PATHMERE_HAVE_SQLITE
class Fts5Index {
  public:
    explicit Fts5Index(const std::string& file) {
        if (sqlite3_open(file.c_str(), &m_db) != SQLITE_OK) return;
        Exec("PRAGMA journal_mode=OFF; PRAGMA synchronous=OFF;");
        Exec(
            "CREATE VIRTUAL TABLE pages USING fts5(address UNINDEXED, words, "
            "tokenize = \"ascii tokenchars '.,''_'\")");
        Exec("BEGIN");
        sqlite3_prepare_v2(m_db, "INSERT INTO pages(address, words) VALUES (?1, ?2)", -1, &m_insert,
                           nullptr);
        const char* next =
            "SELECT rowid, address FROM pages WHERE pages MATCH ?1 AND rowid > ?2 AND address <> "
            "?3 "
            "ORDER BY rowid LIMIT 1";
        const char* wrap =
            "SELECT rowid, address FROM pages WHERE pages MATCH ?1 AND rowid <= ?2 AND address <> "
            "?3 "
            "ORDER BY rowid LIMIT 1";
        sqlite3_prepare_v2(m_db, next, -1, &m_next, nullptr);
        sqlite3_prepare_v2(m_db, wrap, -1, &m_wrap, nullptr);
    }
    ~Fts5Index() {
        sqlite3_finalize(m_insert);
        sqlite3_finalize(m_next);
        sqlite3_finalize(m_wrap);
        sqlite3_close(m_db);
    }
    bool Ok() const { return m_db && m_insert && m_next && m_wrap; }

    void Add(const std::string& address, const std::string& words) {
        sqlite3_bind_text(m_insert, 1, address.c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_text(m_insert, 2, words.c_str(), static_cast<int>(words.size()),
                          SQLITE_TRANSIENT);
        sqlite3_step(m_insert);
        sqlite3_reset(m_insert);
    }
    void Finish() { Exec("COMMIT"); }

    // The next page after row `after` (circularly) that holds every word and
    // is not `current`: its address and row, or "" when there is none.
    std::string Next(const std::string& match, int64_t& after, const std::string& current) {
        for (sqlite3_stmt* query : {m_next, m_wrap}) {
            sqlite3_bind_text(query, 1, match.c_str(), -1, SQLITE_STATIC);
            sqlite3_bind_int64(query, 2, after);
            sqlite3_bind_text(query, 3, current.c_str(), -1, SQLITE_STATIC);
            std::string found;
            if (sqlite3_step(query) == SQLITE_ROW) {
                after = sqlite3_column_int64(query, 0);
                found = reinterpret_cast<const char*>(sqlite3_column_text(query, 1));
            }
            sqlite3_reset(query);
            if (!found.empty()) return found;
        }
        return {};
    }

  private:
    void Exec(const char* sql) { sqlite3_exec(m_db, sql, nullptr, nullptr, nullptr); }
    sqlite3* m_db = nullptr;
    sqlite3_stmt* m_insert = nullptr;
    sqlite3_stmt* m_next = nullptr;
    sqlite3_stmt* m_wrap = nullptr;
};

// The FTS5 query of a search text: each search word as a quoted phrase.
std::string MatchExpression(const std::string& text) {
    std::string match;
    for (const std::string& word : SplitSearchText(text)) {
        if (!match.empty()) match.push_back(' ');
        match += "\"" + word + "\"";
    }
    return match;
}
#endif

// The store, built once per run in a temporary folder (on first need).
struct Corpus {
    std::string folder;
    size_t pages = 0;
    std::string problem;  // why the benchmarks skip, or ""
#ifdef PATHMERE_HAVE_SQLITE
    std::unique_ptr<Fts5Index> fts;
#endif
};

bool g_corpusBuilt = false;

Corpus& TheCorpus() {
    static Corpus corpus = [] {
        g_corpusBuilt = true;
        Corpus c;
        const std::vector<fs::path> files = CorpusFiles();
        if (files.empty()) {
            c.problem =
                std::string("corpus missing: install python3.11-doc (") + kCorpusFolder + ")";
            return c;
        }
        std::string pattern = (fs::temp_directory_path() / "pathmere-search-bench-XXXXXX").string();
        if (!mkdtemp(pattern.data()) || !BuildRuntimeContext(pattern)) {
            c.problem = "cannot make the temporary store";
            return c;
        }
        c.folder = pattern;
#ifdef PATHMERE_HAVE_SQLITE
        c.fts = std::make_unique<Fts5Index>(c.folder + "/fts5.db");
        if (!c.fts->Ok()) c.problem = "cannot make the FTS5 table";
#endif
        g_indexingHandler.store(&KeepJob);
        CPageCapture capture;
        for (const fs::path& file : files) {
            for (const CorpusPage& page : SplitDocument(file)) {
                CFakePage shown(/*noteCalls=*/false);
                shown.document.m_url = Utf8ToUtf16(page.address);
                shown.document.m_title = Utf8ToUtf16(page.title);
                shown.body.m_outerHtml = Utf8ToUtf16(page.body);
                capture.CapturePage(&shown.browser);
                if (!g_capturedJob) continue;
                IndexPage(g_capturedJob.get());
#ifdef PATHMERE_HAVE_SQLITE
                c.fts->Add(page.address, WordText(g_capturedJob->m_words));
#endif
                g_capturedJob.reset();
                ++c.pages;
            }
        }
        g_indexingHandler.store(nullptr);
#ifdef PATHMERE_HAVE_SQLITE
        c.fts->Finish();
#endif
        // Storage per page: bucket files and page-name files against the
        // FTS5 database file.
        uintmax_t buckets = 0, names = 0, fts = 0;
        std::error_code ec;
        for (const auto& entry : fs::recursive_directory_iterator(c.folder, ec)) {
            const uintmax_t size = entry.is_regular_file(ec) ? entry.file_size(ec) : 0;
            const std::string ext = entry.path().extension().string();
            if (ext == ".dds")
                buckets += size;
            else if (ext == ".ini")
                names += size;
            else if (ext == ".db")
                fts += size;
        }
        if (c.pages > 0)
            std::fprintf(
                stderr,
                "storage per page: Pathmere %ju bytes (bucket files %ju, page-name files %ju), "
                "FTS5 %ju bytes\n",
                (buckets + names) / c.pages, buckets / c.pages, names / c.pages, fts / c.pages);
        if (c.pages < kWantedPages && c.problem.empty())
            c.problem = "only " + std::to_string(c.pages) + " pages in the corpus";
        std::fprintf(stderr, "search store: %zu pages in %s\n", c.pages, c.folder.c_str());
        return c;
    }();
    return corpus;
}

bool Ready(benchmark::State& state) {
    const Corpus& corpus = TheCorpus();
    if (corpus.problem.empty()) return true;
    state.SkipWithError(corpus.problem.c_str());
    return false;
}

// Search texts whose first match lies early, midway and late in the store.
const char* const kFirstMatchTexts[] = {"python", "socket timeout", "asynchronous generator",
                                        "zipimporter"};
// One Pathmere search for text from the start of the store.
std::string PathmereFirst(const std::string& text) {
    CSearchState search;
    search.searchText = text;
    search.FindNextPage();
    return search.foundAddress;
}

// Search texts that find nothing: an unknown word (the first word already
// rules out every dictionary), and two words that are each on 100 to 150
// pages but never on the same one (both words tested in every dictionary).
// The second is the first of a few such pairs of the corpus that the store
// confirms.
constexpr int kNothingCount = 2;
std::string NothingText(int64_t which) {
    if (which == 0) return "qwertyuiopzx";
    static const std::string pair = [] {
        for (const char* text : {"initialized unittest", "indicates introduction",
                                 "maximum introduction", "omitted urllib"})
            if (PathmereFirst(text).empty()) return std::string(text);
        return std::string();
    }();
    return pair;
}

void BM_Pathmere_FirstMatch(benchmark::State& state) {
    if (!Ready(state)) return;
    const std::string text = kFirstMatchTexts[state.range(0)];
    std::string found;
    state.counters["peak_heap_kb"] = PeakHeapKb([&] { found = PathmereFirst(text); });
    for (auto _ : state) benchmark::DoNotOptimize(PathmereFirst(text));
    state.SetLabel(text + " -> " +
                   (found.empty() ? "nothing" : found.substr(found.rfind('/') + 1)));
}

void BM_Pathmere_NothingFound(benchmark::State& state) {
    if (!Ready(state)) return;
    const std::string text = NothingText(state.range(0));
    if (text.empty()) return state.SkipWithError("no pair of words that never meet");
    std::string found;
    state.counters["peak_heap_kb"] = PeakHeapKb([&] { found = PathmereFirst(text); });
    if (!found.empty()) state.SkipWithError(("found " + found).c_str());
    for (auto _ : state) benchmark::DoNotOptimize(PathmereFirst(text));
    state.SetLabel(text);
}

#ifdef PATHMERE_HAVE_SQLITE
std::string Fts5First(const std::string& match) {
    int64_t after = 0;
    return TheCorpus().fts->Next(match, after, "");
}

void BM_Fts5_FirstMatch(benchmark::State& state) {
    if (!Ready(state)) return;
    const std::string text = kFirstMatchTexts[state.range(0)];
    const std::string match = MatchExpression(text);
    std::string found;
    state.counters["peak_heap_kb"] = PeakHeapKb([&] { found = Fts5First(match); });
    for (auto _ : state) benchmark::DoNotOptimize(Fts5First(match));
    state.SetLabel(text + " -> " +
                   (found.empty() ? "nothing" : found.substr(found.rfind('/') + 1)));
}

void BM_Fts5_NothingFound(benchmark::State& state) {
    if (!Ready(state)) return;
    const std::string text = NothingText(state.range(0));
    if (text.empty()) return state.SkipWithError("no pair of words that never meet");
    const std::string match = MatchExpression(text);
    std::string found;
    state.counters["peak_heap_kb"] = PeakHeapKb([&] { found = Fts5First(match); });
    if (!found.empty()) state.SkipWithError(("found " + found).c_str());
    for (auto _ : state) benchmark::DoNotOptimize(Fts5First(match));
    state.SetLabel(text);
}
#endif

constexpr int kFirstCount = static_cast<int>(std::size(kFirstMatchTexts));

BENCHMARK(BM_Pathmere_FirstMatch)->DenseRange(0, kFirstCount - 1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Pathmere_NothingFound)
    ->DenseRange(0, kNothingCount - 1)
    ->Unit(benchmark::kMillisecond);
#ifdef PATHMERE_HAVE_SQLITE
BENCHMARK(BM_Fts5_FirstMatch)->DenseRange(0, kFirstCount - 1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Fts5_NothingFound)->DenseRange(0, kNothingCount - 1)->Unit(benchmark::kMillisecond);
#endif

// Prints as usual and keeps each run's time per iteration and heap peak, so
// that the Pathmere figures can be given as ratios to FTS5 at the end.
class RatioReporter : public benchmark::ConsoleReporter {
  public:
    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs) {
            if (run.error_occurred || run.run_type != Run::RT_Iteration) continue;
            Figures& f = m_figures[run.benchmark_name()];
            f.seconds = run.GetAdjustedRealTime();
            f.cpuSeconds = run.GetAdjustedCPUTime();
            const auto peak = run.counters.find("peak_heap_kb");
            f.peakKb = peak == run.counters.end() ? -1 : peak->second.value;
        }
    }
    void PrintRatios() const {
        std::printf("\nPathmere / FTS5 (same pages, same queries, same run; time per search):\n");
        for (const auto& [name, pathmere] : m_figures) {
            if (name.rfind("BM_Pathmere_", 0) != 0) continue;
            std::string other = name;
            other.replace(0, 12, "BM_Fts5_");
            const auto fts = m_figures.find(other);
            if (fts == m_figures.end() || fts->second.seconds <= 0 || fts->second.cpuSeconds <= 0)
                continue;
            std::printf("  %-26s time x%.0f, cpu x%.0f", name.c_str() + 12,
                        pathmere.seconds / fts->second.seconds,
                        pathmere.cpuSeconds / fts->second.cpuSeconds);
            if (pathmere.peakKb >= 0 && fts->second.peakKb > 0)
                std::printf(", peak heap x%.0f (%.0f kB vs %.0f kB)",
                            pathmere.peakKb / fts->second.peakKb, pathmere.peakKb,
                            fts->second.peakKb);
            std::printf("\n");
        }
    }

  private:
    struct Figures {
        double seconds = 0;
        double cpuSeconds = 0;
        double peakKb = -1;
    };
    std::map<std::string, Figures> m_figures;
};

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.PrintRatios();
    benchmark::Shutdown();
    if (!g_corpusBuilt) return 0;
    Corpus& corpus = TheCorpus();
    if (!corpus.folder.empty()) {
#ifdef PATHMERE_HAVE_SQLITE
        corpus.fts.reset();
#endif
        ReleaseRuntimeContext();
        std::error_code ec;
        fs::remove_all(corpus.folder, ec);
    }
    return 0;
}
