// Indexing benchmark over a real HTML corpus, Debian's python3.11-doc pages
// (/usr/share/doc/python3.11/html, installed by tools/install-deps): every
// page is captured through CPageCapture from a small in-memory browser and
// indexed by its own worker thread, as the browser runs them, into a fresh
// data folder. Two ways of arriving, measured in the same run: all pages at
// once (a burst of workers queuing on the store mutex) and one page at a time
// (each worker finishes before the next page arrives).
//
// Reported: pages indexed per second (pages_per_s), peak resident memory of
// the run (peak_rss_mb, and peak_growth_mb above the resident size at its
// start, after the heap has given back what earlier runs freed), storage per
// page: bytes of bucket files (bucket_bytes_per_page) and of page-name files
// (names_bytes_per_page), and the milliseconds per page of capture and of the
// page record's find, load and save steps. The corpus is read from disk
// page by page, so it does not sit in memory. Skips with a message when the
// corpus is missing.
#include <benchmark/benchmark.h>
#include <malloc.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "browser/indexing_worker.h"
#include "browser/page_capture.h"
#include "host/runtime_context.h"
#include "html_corpus.h"
#include "platform/text_codec.h"
#include "services/statistics.h"
#include "store/body_store.h"
#include "store/named_mutex.h"
#include "tests/support/fake_browser.h"

namespace fs = std::filesystem;

namespace {

using bench_corpus::Between;
using bench_corpus::ReadFileText;

const std::vector<fs::path>& CorpusFiles() {
    static const std::vector<fs::path> files = bench_corpus::HtmlFiles();
    return files;
}

// Shows the page of one corpus file in the fake browser: its address, title
// and body (from "<body" on).
void ShowFile(const fs::path& path, CFakePage& page) {
    const std::string html = ReadFileText(path);
    const size_t body = html.find("<body");
    page.document.m_url = Utf8ToUtf16("file://" + path.string());
    page.document.m_title = Utf8ToUtf16(Between(html, "<title>", "</title>"));
    page.body.m_outerHtml =
        Utf8ToUtf16(body == std::string::npos ? std::string() : html.substr(body));
}

// "VmHWM" or "VmRSS" of /proc/self/status, in bytes (0 when unknown).
double StatusBytes(const std::string& field) {
    std::ifstream in("/proc/self/status");
    std::string line;
    while (std::getline(in, line))
        if (line.rfind(field + ":", 0) == 0)
            return std::atof(line.c_str() + field.size() + 1) * 1024.0;
    return 0;
}

// Makes the kernel restart the peak resident size from the current one.
void ResetPeakResident() {
    std::ofstream out("/proc/self/clear_refs");
    out << "5";
}

uint64_t FolderBytes(const fs::path& folder, const std::string& extension) {
    uint64_t total = 0;
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(folder, ec))
        if (entry.path().extension() == extension) total += entry.file_size(ec);
    return total;
}

fs::path MakePrivateFolder(const std::string& stem) {
    std::random_device seed;
    for (;;) {
        fs::path folder = fs::temp_directory_path() / (stem + std::to_string(seed()));
        std::error_code ec;
        if (fs::create_directory(folder, ec)) {
            fs::permissions(folder, fs::perms::owner_all, ec);
            return folder;
        }
    }
}

// A private lock folder and registry, so that other programs running on the
// machine neither wait for nor slow down this run.
struct PrivateEnvironment {
    PrivateEnvironment() : folder(MakePrivateFolder("pathmere-index-bench-")) {
        setenv("XDG_RUNTIME_DIR", folder.c_str(), 1);
        setenv("XDG_CONFIG_HOME", folder.c_str(), 1);
        mutex = std::make_unique<CMclNamedMutex>(false, StoreMutexName().c_str(), nullptr);
    }
    ~PrivateEnvironment() {
        std::error_code ec;
        fs::remove_all(folder, ec);
    }
    fs::path folder;
    std::unique_ptr<CMclNamedMutex> mutex;
};

void IndexCorpus(benchmark::State& state, bool oneAtATime) {
    const std::vector<fs::path>& files = CorpusFiles();
    if (files.empty()) {
        state.SkipWithError("corpus missing: install python3.11-doc (tools/install-deps)");
        return;
    }
    static PrivateEnvironment environment;
    double bucketBytes = 0, nameBytes = 0, peak = 0, growth = 0, pages = 0;
    double findMs = 0, loadMs = 0, saveMs = 0, captureMs = 0;
    for (auto _ : state) {
        state.PauseTiming();
        const fs::path module = MakePrivateFolder("pathmere-index-module-");
        if (!BuildRuntimeContext(module.string())) {
            state.SkipWithError("cannot build the runtime context");
            break;
        }
        g_pageStore->UseMutex(*environment.mutex);
        malloc_trim(0);  // what earlier runs freed does not count as resident
        ResetPeakResident();
        const double find0 = g_findTimeMs, load0 = g_loadTimeMs, save0 = g_saveTimeMs,
                     capture0 = g_captureTimeMs;
        const double startResident = StatusBytes("VmRSS");
        state.ResumeTiming();

        CPageCapture capture;
        for (const fs::path& file : files) {
            CFakePage page(/*noteCalls=*/false);
            ShowFile(file, page);
            capture.CapturePage(&page.browser);
            if (oneAtATime) WaitForIndexWorkers();
        }
        WaitForIndexWorkers();

        state.PauseTiming();
        peak = std::max(peak, StatusBytes("VmHWM"));
        growth = std::max(growth, StatusBytes("VmHWM") - startResident);
        bucketBytes += static_cast<double>(FolderBytes(g_dataFolder, ".dds"));
        nameBytes += static_cast<double>(FolderBytes(g_dataFolder, ".ini"));
        pages += static_cast<double>(files.size());
        findMs += g_findTimeMs - find0;
        loadMs += g_loadTimeMs - load0;
        saveMs += g_saveTimeMs - save0;
        captureMs += g_captureTimeMs - capture0;
        ReleaseRuntimeContext();
        std::error_code ec;
        fs::remove_all(module, ec);
        state.ResumeTiming();
    }
    if (pages == 0) return;
    state.counters["pages_per_s"] = benchmark::Counter(pages, benchmark::Counter::kIsRate);
    state.counters["peak_rss_mb"] = peak / (1 << 20);
    state.counters["peak_growth_mb"] = growth / (1 << 20);
    state.counters["bucket_bytes_per_page"] = bucketBytes / pages;
    state.counters["names_bytes_per_page"] = nameBytes / pages;
    state.counters["corpus_pages"] = static_cast<double>(files.size());
    // Where a page's time goes: capture on the browser's thread, and the
    // page record's find, load and save under the store mutex.
    state.counters["capture_ms_per_page"] = captureMs / pages;
    state.counters["find_ms_per_page"] = findMs / pages;
    state.counters["load_ms_per_page"] = loadMs / pages;
    state.counters["save_ms_per_page"] = saveMs / pages;
}

void BM_IndexCorpus_AllAtOnce(benchmark::State& state) { IndexCorpus(state, false); }
void BM_IndexCorpus_OneAtATime(benchmark::State& state) { IndexCorpus(state, true); }

BENCHMARK(BM_IndexCorpus_AllAtOnce)
    ->Iterations(1)
    ->Repetitions(2)
    ->UseRealTime()
    ->Unit(benchmark::kSecond);
BENCHMARK(BM_IndexCorpus_OneAtATime)
    ->Iterations(1)
    ->Repetitions(2)
    ->UseRealTime()
    ->Unit(benchmark::kSecond);

}  // namespace

BENCHMARK_MAIN();
