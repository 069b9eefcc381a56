// "check": a sound store passes; real files damaged in each way the checker
// knows are named with what is wrong, exit status 4, and nothing is changed.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "apps/pathmere/cli_sandbox.h"
#include "platform/le_coding.h"
#include "store/bucket_format.h"
#include "support/bucket_directory.h"

namespace {

namespace fs = std::filesystem;

// The same keys and data in a new file written with the store's own
// encoders: header, directory at byte 34, then the entries in key order.
std::string Relaid(const std::string& bytes) {
    std::vector<DirectoryRecord> records;
    // The directory's length is summed first, because every entry's offset depends on where the
    // directory ends.
    size_t directoryLength = DirectoryRecord::kEndMarkerLength;
    for (const auto& [key, extent] : BucketDirectoryOf(bytes)) {
        DirectoryRecord record;
        record.key = key;
        record.size = extent.size;
        directoryLength += record.EncodedLength();
        records.push_back(record);
    }
    std::string data;
    // The data starts right after the 34-byte header and the directory; with a 100-byte directory,
    // for example, the first entry is at 134.
    int32_t offset = static_cast<int32_t>(34 + directoryLength);
    for (DirectoryRecord& record : records) {
        const BucketExtent extent = BucketDirectoryOf(bytes)[record.key];
        // An empty entry gets offset 0, and since its size is 0 it does not move the running
        // offset on.
        record.offset = extent.size > 0 ? offset : 0;
        // The entries' bytes are copied back to back in record order, so the last entry that is
        // not empty ends the file.
        data += bytes.substr(static_cast<size_t>(extent.offset), static_cast<size_t>(extent.size));
        offset += extent.size;
    }
    // The header and the directory are encoded into a buffer that starts zero-filled.
    std::string file(34 + directoryLength, '\0');
    auto* raw = reinterpret_cast<uint8_t*>(file.data());
    BucketHeader header;
    header.directoryOffset = 34;
    header.directorySize = static_cast<int32_t>(directoryLength);
    header.EncodeTo(raw);
    uint8_t* at = raw + 34;
    for (const DirectoryRecord& record : records) {
        record.EncodeTo(at);
        at += record.EncodedLength();
    }
    DirectoryRecord::EncodeEndMarker(at);
    return file + data;
}

void WriteAll(const std::string& path, const std::string& bytes) {
    // The file is truncated, so a shorter content, such as the cut file, replaces the whole file.
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

// A store of pages in one sandbox, and the bucket file that holds "u0".
class CheckStore {
  public:
    // Six pages are imported, then a search leaves a term; the bucket stays empty if no .dds file
    // holds "u0", and the tests assert that it is found.
    CheckStore() {
        for (int i = 0; i < 6; ++i)
            box.WritePage("p" + std::to_string(i) + ".html", "Page", "alpha beta gamma");
        box.Run({"import", box.Root() + "/pages"});
        box.Run({"all", "alpha"});  // leaves a search term
        for (const auto& entry : fs::directory_iterator(box.DataFolder())) {
            const std::string path = entry.path();
            if (path.ends_with(".dds") && BucketDirectoryOf(CliSandbox::ReadAll(path)).count("u0"))
                bucket = path;
        }
    }
    // The file is read on every call, so after a damage is written the new bytes are seen.
    std::string Bytes() const { return CliSandbox::ReadAll(bucket); }
    BucketExtent Entry(const std::string& key) const { return BucketDirectoryOf(Bytes())[key]; }

    CliSandbox box;
    std::string bucket;
};

TEST(CliCheck, SoundStorePasses) {
    CheckStore store;
    ASSERT_FALSE(store.bucket.empty());
    CliRun run = store.box.Run({"check"});
    EXPECT_EQ(run.status, 0) << run.out << run.err;
    EXPECT_NE(run.out.find("is sound"), std::string::npos) << run.out;
    // The checker counts the six pages that the constructor imported.
    EXPECT_NE(run.out.find(", 6 pages"), std::string::npos) << run.out;
}

TEST(CliCheck, EachDamageIsNamedAndLeftInPlace) {
    struct Case {
        const char* name;
        std::function<std::string(CheckStore&)> damage;  // returns the damaged file
        const char* expected;
    };
    const Case cases[] = {
        {"wrong version",
         [](CheckStore& s) {
             std::string bytes = s.Bytes();
             // Byte 0 is set to 7, which the checker rejects as a version it does not read.
             bytes[0] = 7;
             WriteAll(s.bucket, bytes);
             return s.bucket;
         },
         "not a bucket file of this version"},
        {"directory past the end",
         [](CheckStore& s) {
             std::string bytes = s.Bytes();
             // A large value is written into the header at byte 8, which points the directory past
             // the end of the file.
             le::EncodeFixed32(reinterpret_cast<uint8_t*>(&bytes[8]), 0x7000000u);
             WriteAll(s.bucket, bytes);
             return s.bucket;
         },
         "damaged header or directory"},
        {"cut file",
         [](CheckStore& s) {
             // Laid out again with the directory first, so that the file ends
             // with an entry's bytes, then cut inside them.
             const std::string bytes = Relaid(s.Bytes());
             // One byte is cut, which falls inside the last entry's bytes.
             WriteAll(s.bucket, bytes.substr(0, bytes.size() - 1));
             return s.bucket;
         },
         "lies past the end of the file"},
        {"words record",
         [](CheckStore& s) {
             std::string bytes = s.Bytes();
             bytes[static_cast<size_t>(s.Entry("0").offset)] ^= 0x5A;  // the version byte
             WriteAll(s.bucket, bytes);
             return s.bucket;
         },
         "words record 0 cannot be read"},
        {"pages record",
         [](CheckStore& s) {
             std::string bytes = s.Bytes();
             const BucketExtent pages = s.Entry("u0");
             // The page count: more pages than the record holds.
             le::EncodeFixed32(
                 reinterpret_cast<uint8_t*>(&bytes[static_cast<size_t>(pages.offset) + 1]), 200u);
             WriteAll(s.bucket, bytes);
             return s.bucket;
         },
         "pages record u0 cannot be read"},
        {"page-name file",
         [](CheckStore& s) {
             // The page-name file sits next to the bucket, named after it with "_u0.ini"; it is
             // left with only a [main] section.
             const std::string names = fs::path(s.bucket).replace_extension().string() + "_u0.ini";
             WriteAll(names, "[main]\n");
             return names;
         },
         "has no address"},
        {"term record",
         [](CheckStore& s) {
             // The search-term record is kept under the key __SEARCHTERMS__ in 0.bds in the data
             // folder.
             const std::string terms = s.box.DataFolder() + "/0.bds";
             std::string bytes = CliSandbox::ReadAll(terms);
             const BucketExtent record = BucketDirectoryOf(bytes)["__SEARCHTERMS__"];
             bytes[static_cast<size_t>(record.offset + record.size - 1)] = 'x';  // its last zero
             WriteAll(terms, bytes);
             return terms;
         },
         "the search-term record ends inside a term"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case builds a fresh store, so one damage never sits on top of another.
        CheckStore store;
        ASSERT_FALSE(store.bucket.empty());
        const std::string file = c.damage(store);
        const std::string damaged = CliSandbox::ReadAll(file);
        CliRun run = store.box.Run({"check"});
        EXPECT_EQ(run.status, 4) << run.out << run.err;
        // The report names the damaged file, followed by ": ".
        EXPECT_NE(run.out.find(file + ": "), std::string::npos) << run.out;
        EXPECT_NE(run.out.find(c.expected), std::string::npos) << run.out;
        EXPECT_EQ(CliSandbox::ReadAll(file), damaged) << "check changed the file";
    }
}

TEST(CliCheck, TakesNoOperands) {
    CliSandbox box;
    // An operand is refused with status 2.
    EXPECT_EQ(box.Run({"check", "extra"}).status, 2);
    CliRun empty = box.Run({"check"});
    EXPECT_EQ(empty.status, 0) << empty.out << empty.err;
    // Checking an empty store passes and does not create the first bucket file.
    EXPECT_FALSE(fs::exists(box.DataFolder() + "/0.dds")) << "check created a bucket file";
}

}  // namespace
