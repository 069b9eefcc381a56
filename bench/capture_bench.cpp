// Page capture speed on real HTML pages found on this machine (the HTML
// documentation under /usr/share/doc, or the folder in PATHMERE_HTML_DIR):
// megabytes of body HTML per second through CapturePage (conversion,
// StripHtml, SplitWords and AddPageWord into the page's word set), beside the
// walk alone with a sink that only counts (what the word set costs), and the
// number of distinct words per page. Skips when no HTML file is found.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "browser/indexing_handoff.h"
#include "browser/page_capture.h"
#include "platform/text_codec.h"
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

const std::vector<std::u16string>& Pages() {
    static const std::vector<std::u16string> pages = LoadPages();
    return pages;
}

size_t TotalUnits() {
    size_t total = 0;
    for (const auto& page : Pages()) total += page.size();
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
void BM_CapturePage(benchmark::State& state) {
    if (Pages().empty()) {
        state.SkipWithError("no HTML files found (set PATHMERE_HTML_DIR)");
        return;
    }
    // One untimed pass counts the distinct words of each page.
    FakePage fake;
    fake.document.url = u"file:///usr/share/doc/page.html";
    fake.document.title = u"Documentation page";
    CPageCapture capture;
    g_distinctWords = g_jobs = 0;
    g_indexingHandler = &CountAndDeleteJob;
    for (const auto& page : Pages()) {
        fake.body.outerHtml = page;
        capture.CapturePage(&fake.browser);
    }
    const double perPage =
        static_cast<double>(g_distinctWords) / static_cast<double>(std::max<size_t>(g_jobs, 1));

    g_indexingHandler = &DeleteJob;
    for (auto _ : state) {
        for (const auto& page : Pages()) {
            state.PauseTiming();
            fake.body.outerHtml = page;  // copying the fake's answer is not capture work
            state.ResumeTiming();
            capture.CapturePage(&fake.browser);
        }
    }
    g_indexingHandler = nullptr;
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * TotalUnits()));
    state.counters["pages"] = static_cast<double>(Pages().size());
    state.counters["distinct_words_per_page"] = perPage;
}
BENCHMARK(BM_CapturePage)->Unit(benchmark::kMillisecond);

class CountingSink : public IPageWordSink {
  public:
    bool AddPageWord(const char* word, int length) override {
        count += static_cast<size_t>(length) + static_cast<unsigned char>(word[0]);
        return true;
    }
    size_t count = 0;
};

// The walk and the splitter alone: conversion, StripHtml and SplitWords with
// a sink that only counts.
void BM_StripHtmlWithoutWordSet(benchmark::State& state) {
    if (Pages().empty()) {
        state.SkipWithError("no HTML files found (set PATHMERE_HTML_DIR)");
        return;
    }
    CountingSink sink;
    for (auto _ : state) {
        for (const auto& page : Pages()) StripHtml(page, sink);
        benchmark::DoNotOptimize(sink.count);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * TotalUnits()));
}
BENCHMARK(BM_StripHtmlWithoutWordSet)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
