// Page capture speed in megabytes of body HTML (UTF-16 units) per second on
// two sets of pages: the English HTML documentation found on this machine
// (under /usr/share/doc, or the folder in PATHMERE_HTML_DIR) and pages in
// Russian, Greek, Chinese, Japanese and Arabic made from the installed
// message catalogs (non_latin_pages.h). For each set: the whole CapturePage
// (word fold, StripHtml, SplitWords and AddPageWord into the page's word
// set), and the walk alone with a sink that only counts, once through the
// word fold and once through the plain code page conversion that words were
// made from before the fold. The first capture pass, untimed by the
// benchmark, is timed on its own (processor time): in a fresh process it
// meets every transliteration for the first time. A set that is not found is skipped.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "bench/non_latin_pages.h"
#include "browser/indexing_handoff.h"
#include "browser/page_capture.h"
#include "browser/page_text.h"
#include "platform/code_page.h"
#include "platform/text_codec.h"
#include "platform/word_fold.h"
#include "tests/support/fake_browser.h"

namespace {

constexpr size_t kMaxPages = 3000;

// The body of each page as the browser gives it: from "<body" on (the whole
// file when it has none), as UTF-16.
std::vector<std::u16string> LoadPages() {
    std::vector<std::u16string> pages;
    const char* folder = std::getenv("PATHMERE_HTML_DIR");
    std::filesystem::path root = folder ? folder : "/usr/share/doc";
    std::error_code ec;
    std::vector<std::filesystem::path> files;
    for (auto it = std::filesystem::recursive_directory_iterator(
             root, std::filesystem::directory_options::skip_permission_denied, ec);
         !ec && it != std::filesystem::recursive_directory_iterator(); it.increment(ec)) {
        const auto ext = it->path().extension();
        if ((ext == ".html" || ext == ".htm") && it->is_regular_file(ec))
            files.push_back(it->path());
    }
    std::sort(files.begin(), files.end());
    for (const auto& file : files) {
        if (pages.size() >= kMaxPages) break;
        std::ifstream in(file, std::ios::binary);
        std::stringstream text;
        text << in.rdbuf();
        std::string html = text.str();
        size_t body = html.find("<body");
        if (body == std::string::npos) body = html.find("<BODY");
        if (body != std::string::npos) html.erase(0, body);
        if (!html.empty()) pages.push_back(Utf8ToUtf16(html));
    }
    return pages;
}

using PageSet = const std::vector<std::u16string>& (*)();

const std::vector<std::u16string>& EnglishPages() {
    static const std::vector<std::u16string> pages = LoadPages();
    return pages;
}

const std::vector<std::u16string>& NonLatinPages() {
    static const std::vector<std::u16string> pages = bench_non_latin::Pages();
    return pages;
}

size_t TotalUnits(const std::vector<std::u16string>& pages) {
    size_t total = 0;
    for (const auto& page : pages) total += page.size();
    return total;
}

size_t g_distinctWords = 0;
size_t g_jobs = 0;

void CountAndDeleteJob(CPageJob* job) {
    CDictionaryWordIterator walk;
    std::string word;
    for (PageMask mask = walk.Start(job->m_words, PageMask::Full(), word); mask.Any();
         mask = walk.Next(word))
        ++g_distinctWords;
    ++g_jobs;
    delete job;
}

void DeleteJob(CPageJob* job) { delete job; }

// The whole capture of every page; the worker's side only deletes the job.
void BM_CapturePage(benchmark::State& state, PageSet set) {
    const std::vector<std::u16string>& pages = set();
    if (pages.empty()) {
        state.SkipWithError("no pages found (HTML files, or message catalogs)");
        return;
    }
    // One untimed pass counts the distinct words of each page.
    CFakePage fake(/*noteCalls=*/false);
    fake.document.m_url = u"file:///usr/share/doc/page.html";
    fake.document.m_title = u"Documentation page";
    CPageCapture capture;
    g_distinctWords = g_jobs = 0;
    g_indexingHandler = &CountAndDeleteJob;
    double firstPassSeconds = 0;
    for (const auto& page : pages) {
        fake.body.m_outerHtml = page;
        const std::clock_t start = std::clock();  // processor time, as the benchmark reports
        capture.CapturePage(&fake.browser);
        firstPassSeconds += static_cast<double>(std::clock() - start) / CLOCKS_PER_SEC;
    }
    const double perPage =
        static_cast<double>(g_distinctWords) / static_cast<double>(std::max<size_t>(g_jobs, 1));

    g_indexingHandler = &DeleteJob;
    for (auto _ : state) {
        for (const auto& page : pages) {
            state.PauseTiming();
            fake.body.m_outerHtml = page;  // copying the fake's answer is not capture work
            state.ResumeTiming();
            capture.CapturePage(&fake.browser);
        }
    }
    g_indexingHandler = nullptr;
    const size_t units = TotalUnits(pages);
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * units));
    state.counters["pages"] = static_cast<double>(pages.size());
    state.counters["distinct_words_per_page"] = perPage;
    state.counters["first_pass_MB_per_s"] =
        static_cast<double>(units) / (1024.0 * 1024.0) / std::max(firstPassSeconds, 1e-9);
}
BENCHMARK_CAPTURE(BM_CapturePage, english, &EnglishPages)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_CapturePage, non_latin, &NonLatinPages)->Unit(benchmark::kMillisecond);

class CountingSink : public IPageWordSink {
  public:
    bool AddPageWord(const char* word, int length) override {
        count += static_cast<size_t>(length) + static_cast<unsigned char>(word[0]);
        return true;
    }
    size_t count = 0;
};

// How UTF-16 HTML becomes the 8-bit text that the walk reads.
using Conversion = std::string (*)(std::u16string_view);
std::string PlainConversion(std::u16string_view html) { return Utf16ToAnsi(html); }
std::string WordFold(std::u16string_view html) { return FoldForWords(html); }

// The conversion, StripHtmlText and SplitWords with a sink that only counts.
void BM_StripHtmlWithoutWordSet(benchmark::State& state, PageSet set, Conversion convert) {
    const std::vector<std::u16string>& pages = set();
    if (pages.empty()) {
        state.SkipWithError("no pages found (HTML files, or message catalogs)");
        return;
    }
    CountingSink sink;
    for (auto _ : state) {
        for (const auto& page : pages) {
            const std::string text = convert(page);
            StripHtmlText(text.data(), text.size(), sink);
        }
        benchmark::DoNotOptimize(sink.count);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * TotalUnits(pages)));
}
BENCHMARK_CAPTURE(BM_StripHtmlWithoutWordSet, english_fold, &EnglishPages, &WordFold)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_StripHtmlWithoutWordSet, english_plain, &EnglishPages, &PlainConversion)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_StripHtmlWithoutWordSet, non_latin_fold, &NonLatinPages, &WordFold)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_StripHtmlWithoutWordSet, non_latin_plain, &NonLatinPages, &PlainConversion)
    ->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
