// A bucket file whose directory names an entry of 1.7 GB in a file of 130
// bytes (as a fuzzer found it): the size is checked against the file before
// anything is allocated, so check, all and status stay within a 1 GB address
// space limit, check names the entry, and repair brings the store back to
// one that check calls sound.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "apps/pathmere/cli_sandbox.h"
#include "services/text_hash.h"
#include "store/bucket_format.h"
#include "store/process_stores.h"

namespace {

constexpr int32_t kHugeEntry = 0x68000000;  // 1.7 GB
constexpr size_t kFileLength = 130;

// Header, two free bytes, a directory of one record for key, then the
// entry's first bytes: kFileLength bytes in all.
std::string HugeEntryFile(const std::string& key) {
    DirectoryRecord record;
    record.key = key;
    const size_t directoryAt = 34;
    const size_t directoryLength = record.EncodedLength() + DirectoryRecord::kEndMarkerLength;
    record.offset = static_cast<int32_t>(directoryAt + directoryLength);
    record.size = kHugeEntry;
    std::string file(kFileLength, '\x5A');
    auto* raw = reinterpret_cast<uint8_t*>(file.data());
    BucketHeader header;
    header.directoryOffset = static_cast<int32_t>(directoryAt);
    header.directorySize = static_cast<int32_t>(directoryLength);
    header.EncodeTo(raw);
    raw[32] = raw[33] = 0;
    record.EncodeTo(raw + directoryAt);
    DirectoryRecord::EncodeEndMarker(raw + directoryAt + record.EncodedLength());
    return file;
}

// Runs pathmere with its address space limited to 1 GB. Sanitizer builds
// reserve more than that for their shadow memory: they run without the limit
// (and would report any allocation past the file as a failure anyway).
CliRun RunLimited(const CliSandbox& box, std::vector<std::string> args) {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    return box.Run(args);
#else
    args.insert(args.begin(), {"-c", "ulimit -v 1048576 && exec \"$0\" \"$@\"", box.Program()});
    return box.RunProgram("/bin/sh", args);
#endif
}

TEST(CliDamagedSize, ASizePastTheFileNeverDrivesAnAllocation) {
    // A words record of no dictionary, a pages record and an entry of no
    // dictionary at all.
    const char* const page = "https://sound.example/page";
    const uint32_t damaged = (BucketHash(page) + 1) % kPageStoreBuckets;
    for (const char* key : {"0", "u0", "stray"}) {
        SCOPED_TRACE(key);
        CliSandbox box;
        ASSERT_EQ(box.Run({"capture", page, "-"}, "<body>granite quarry</body>").status, 0);
        const std::string bucket = box.DataFolder() + "/" + std::to_string(damaged) + ".dds";
        box.WriteFile(bucket, HugeEntryFile(key));
        ASSERT_EQ(CliSandbox::ReadAll(bucket).size(), kFileLength);

        const CliRun check = RunLimited(box, {"check"});
        EXPECT_EQ(check.status, 4) << check.out << check.err;
        EXPECT_NE(check.out.find(bucket), std::string::npos) << check.out;
        const CliRun all = RunLimited(box, {"all", "granite"});
        EXPECT_EQ(all.status, 0) << all.err;
        EXPECT_EQ(all.out, std::string(page) + "\n");
        const CliRun status = RunLimited(box, {"status"});
        EXPECT_EQ(status.status, 0) << status.err;

        const CliRun repair = RunLimited(box, {"repair", "--yes"});
        EXPECT_EQ(repair.status, 0) << repair.out << repair.err;
        EXPECT_NE(repair.out.find("Dropped bucket " + std::to_string(damaged)), std::string::npos)
            << repair.out;
        const CliRun after = RunLimited(box, {"check"});
        EXPECT_EQ(after.status, 0) << after.out << after.err;
        EXPECT_EQ(RunLimited(box, {"all", "granite"}).out, std::string(page) + "\n");
    }
}

}  // namespace
