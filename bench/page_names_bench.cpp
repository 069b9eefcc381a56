// What the sums file adds to writing a page's name: the page-name file of a
// group of 100 pages, one name written again and again, through the writer
// (the page-name file and its sums file) and, in the same run, as the names
// alone were written before the sums files (the page-name file only).
// Both replace the page-name file with its syncs; the sums file is written
// without one.
#include <benchmark/benchmark.h>

#include <string>

#include "platform/ini_file.h"
#include "store/page_name_file.h"
#include "tests/support/temp_dir.h"

namespace {

constexpr int kNames = 100;

std::string Address(int i) { return "https://docs.example.org/library/page" + std::to_string(i); }

void BM_NameWrite(benchmark::State& state) {
    const bool withSums = state.range(0) != 0;
    TempDir dir;
    const std::string path = dir / "0_u0.ini";
    const CPageNameFile names(path);
    for (int i = 0; i < kNames; ++i) names.WriteName(i, Address(i).c_str());
    int i = 0;
    for (auto _ : state) {
        const std::string address = Address(i++ % kNames);
        const bool written = withSums ? names.WriteName(7, address.c_str())
                                      : WriteProfileString(path, kPageNameSection, "7", address);
        benchmark::DoNotOptimize(written);
    }
}

}  // namespace

// 0: the page-name file alone (as before the sums files); 1: with its sums.
BENCHMARK(BM_NameWrite)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

BENCHMARK_MAIN();
