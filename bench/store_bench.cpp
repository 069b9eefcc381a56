// Store benchmarks: WriteEntry and ReadEntry on a bucket whose directory holds
// 300 keys (entries of 1 KB), for a target entry of 1 KB and of 1 MB. Each
// operation opens a new CStoreBucket (taking the store mutex and loading the
// header and directory), as every store user does; "Open" measures that part
// alone, and the "SameBucket" forms the operation alone on an open bucket.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "store/body_store.h"
#include "store/store_bucket.h"
#include "tests/support/temp_dir.h"

namespace {

constexpr int kDirectoryKeys = 300;
constexpr uint32_t kSmallEntry = 1024;

struct BenchStore {
    TempDir dir;
    CBodyStore store{dir.path(), ".dds", 1};
    std::vector<uint8_t> target;

    explicit BenchStore(uint32_t targetSize) : target(targetSize, 0x5A) {
        const std::vector<uint8_t> small(kSmallEntry, 0x33);
        CStoreBucket bucket(store, 0u);
        for (int i = 0; i < kDirectoryKeys; ++i) {
            std::string key = "u";
            key += std::to_string(i);
            bucket.WriteEntry(key.c_str(), small.data(), kSmallEntry);
        }
        bucket.WriteEntry("target", target.data(), targetSize);
    }
};

void Report(benchmark::State& state, uint32_t bytesPerOp) {
    state.SetItemsProcessed(state.iterations());
    state.SetBytesProcessed(state.iterations() * int64_t{bytesPerOp});
}

void BM_WriteEntry(benchmark::State& state) {
    const auto size = static_cast<uint32_t>(state.range(0));
    BenchStore s(size);
    for (auto _ : state) {
        CStoreBucket bucket(s.store, 0u);
        uint32_t status = bucket.WriteEntry("target", s.target.data(), size);
        benchmark::DoNotOptimize(status);
    }
    Report(state, size);
}

// Reads the measured entry whole and drops it.
void ReadTarget(CStoreBucket& bucket) {
    std::string data;
    bucket.ReadEntry("target", &data);
    benchmark::DoNotOptimize(data);
}

void BM_ReadEntry(benchmark::State& state) {
    const auto size = static_cast<uint32_t>(state.range(0));
    BenchStore s(size);
    for (auto _ : state) {
        CStoreBucket bucket(s.store, 0u);
        ReadTarget(bucket);
    }
    Report(state, size);
}

void BM_WriteEntrySameBucket(benchmark::State& state) {
    const auto size = static_cast<uint32_t>(state.range(0));
    BenchStore s(size);
    CStoreBucket bucket(s.store, 0u);
    for (auto _ : state) {
        uint32_t status = bucket.WriteEntry("target", s.target.data(), size);
        benchmark::DoNotOptimize(status);
    }
    Report(state, size);
}

void BM_ReadEntrySameBucket(benchmark::State& state) {
    const auto size = static_cast<uint32_t>(state.range(0));
    BenchStore s(size);
    CStoreBucket bucket(s.store, 0u);
    for (auto _ : state) {
        ReadTarget(bucket);
    }
    Report(state, size);
}

void BM_OpenBucket(benchmark::State& state) {
    BenchStore s(kSmallEntry);
    for (auto _ : state) {
        CStoreBucket bucket(s.store, 0u);
        benchmark::DoNotOptimize(bucket.Keys().size());
    }
    state.SetItemsProcessed(state.iterations());
}

}  // namespace

// File work: measured in wall-clock time.
BENCHMARK(BM_WriteEntry)->Arg(1 << 10)->Arg(1 << 20)->UseRealTime();
BENCHMARK(BM_ReadEntry)->Arg(1 << 10)->Arg(1 << 20)->UseRealTime();
BENCHMARK(BM_WriteEntrySameBucket)->Arg(1 << 10)->Arg(1 << 20)->UseRealTime();
BENCHMARK(BM_ReadEntrySameBucket)->Arg(1 << 10)->Arg(1 << 20)->UseRealTime();
BENCHMARK(BM_OpenBucket)->UseRealTime();

BENCHMARK_MAIN();
