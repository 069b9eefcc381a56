// What one compaction costs the write that sets it off: a bucket file of a
// few MB (300 records of 10 KB) whose free ranges pass the after-write share,
// and one small record written to it. That write's header round (sync,
// header, sync, as the end of a capture's batch) finds the file worth
// compacting and rewrites it whole before it returns. Against it, in the
// same run, the same write to the same records laid out without free
// ranges, which no compaction follows. The file is laid out anew before
// each write, outside the timing.
//
// Reported: processor time (the bench's "CPU") and time on the clock per
// write, the file's bytes before and after the write, and whether it was
// compacted (1) or not (0).
#include <benchmark/benchmark.h>

#include <fstream>
#include <string>
#include <vector>

#include "store/body_store.h"
#include "store/bucket_format.h"
#include "store/store_bucket.h"
#include "tests/support/temp_dir.h"

namespace {

constexpr int kRecords = 300;
constexpr int32_t kRecordBytes = 10 * 1024;
constexpr uint32_t kWrittenBytes = 1024;

// A bucket file of kRecords records with gapBytes free after each one.
std::string LaidOutBucket(int32_t gapBytes) {
    std::string file(BucketHeader::kEncodedLength, '\0');
    std::vector<DirectoryRecord> records;
    for (int i = 0; i < kRecords; ++i) {
        DirectoryRecord record;
        record.key = "k" + std::to_string(i);
        record.offset = static_cast<int32_t>(file.size());
        record.size = kRecordBytes;
        file.append(static_cast<size_t>(kRecordBytes), static_cast<char>('a' + i % 26));
        file.append(static_cast<size_t>(gapBytes), '\0');
        records.push_back(record);
    }
    BucketHeader header;
    header.directoryOffset = static_cast<int32_t>(file.size());
    for (const DirectoryRecord& record : records) {
        std::string encoded(record.EncodedLength(), '\0');
        record.EncodeTo(reinterpret_cast<uint8_t*>(encoded.data()));
        file += encoded;
    }
    std::string end(DirectoryRecord::kEndMarkerLength, '\0');
    DirectoryRecord::EncodeEndMarker(reinterpret_cast<uint8_t*>(end.data()));
    file += end;
    header.directorySize = static_cast<int32_t>(file.size()) - header.directoryOffset;
    header.EncodeTo(reinterpret_cast<uint8_t*>(file.data()));
    return file;
}

void BM_WriteThatCompacts(benchmark::State& state) {
    const auto gapBytes = static_cast<int32_t>(state.range(0));
    const std::string laidOut = LaidOutBucket(gapBytes);
    const std::vector<uint8_t> written(kWrittenBytes, 0x5A);
    TempDir dir;
    CBodyStore store(dir.path(), ".dds", 1);
    const std::string path = dir / "0.dds";
    int64_t after = 0;
    for (auto _ : state) {
        state.PauseTiming();
        std::ofstream(path, std::ios::binary | std::ios::trunc) << laidOut;
        state.ResumeTiming();
        CStoreBucket bucket(store, 0u);
        const uint32_t status = bucket.WriteEntry("written", written.data(), kWrittenBytes);
        benchmark::DoNotOptimize(status);
        state.PauseTiming();
        after = bucket.Use().fileBytes;
        state.ResumeTiming();
    }
    state.counters["file_bytes_before"] = static_cast<double>(laidOut.size());
    state.counters["file_bytes_after"] = static_cast<double>(after);
    state.counters["compacted"] = after < static_cast<int64_t>(laidOut.size()) ? 1 : 0;
}

}  // namespace

// Free bytes after each record: none (no compaction), and 6 KB (37% of the
// file free: compacted by the write).
BENCHMARK(BM_WriteThatCompacts)->Arg(0)->Arg(6 * 1024)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
