// Real damaged bucket files met by the command line: a byte changed in a
// words record or a pages record, in the directory's place, a file cut
// short. Reading commands (all, next, status) leave every byte in place and
// status names the damaged record and its pages; repair asks, then drops
// exactly what it listed.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <optional>

#include "apps/pathmere/cli_sandbox.h"
#include "platform/le_coding.h"
#include "services/text_hash.h"
#include "store/process_stores.h"

namespace {

namespace fs = std::filesystem;

constexpr uint32_t kBucket = 5;

// Where a key's data lies in a bucket file, read from its directory.
struct Extent {
    size_t offset = 0;
    size_t size = 0;
};

std::optional<Extent> FindEntry(const std::string& file, const std::string& key) {
    const uint8_t* p = reinterpret_cast<const uint8_t*>(file.data());
    if (file.size() < 16) return std::nullopt;
    const size_t directory = le::DecodeFixed32(p + 8);
    for (size_t at = directory; at + 2 <= file.size();) {
        const uint16_t length = le::DecodeFixed16(p + at);
        if (length == 0) break;
        const size_t zero = file.find('\0', at + 4);
        if (zero == std::string::npos || zero + 9 > file.size()) break;
        if (file.compare(at + 4, zero - at - 4, key) == 0)
            return Extent{le::DecodeFixed32(p + zero + 1), le::DecodeFixed32(p + zero + 5)};
        at = zero + 9;
    }
    return std::nullopt;
}

// The page store's bucket files and their bytes.
std::map<std::string, std::string> BucketFiles(const CliSandbox& box) {
    std::map<std::string, std::string> files;
    for (const auto& item : fs::directory_iterator(box.DataFolder()))
        if (item.path().extension() == ".dds")
            files[item.path().string()] = CliSandbox::ReadAll(item.path().string());
    return files;
}

// Files of before whose bytes differ now (files made since are not counted).
std::vector<std::string> Changed(const std::map<std::string, std::string>& before,
                                 const CliSandbox& box) {
    std::vector<std::string> changed;
    for (const auto& [path, bytes] : before)
        if (CliSandbox::ReadAll(path) != bytes) changed.push_back(path);
    return changed;
}

class CliDamageTest : public testing::Test {
  protected:
    void SetUp() override {
        for (uint64_t n = 0; m_pages.size() < 3; ++n) {
            const std::string address = "https://damage.example/page" + std::to_string(n);
            if (BucketHash(address.c_str()) % kPageStoreBuckets == kBucket)
                m_pages.push_back(address);
        }
        for (uint64_t n = 0; m_other.empty(); ++n) {
            const std::string address = "https://elsewhere.example/" + std::to_string(n);
            if (BucketHash(address.c_str()) % kPageStoreBuckets != kBucket) m_other = address;
        }
        for (const std::string& address : m_pages)
            ASSERT_EQ(m_box.Run({"capture", address, "-"}, "<body>granite quarry</body>").status,
                      0);
        ASSERT_EQ(m_box.Run({"capture", m_other, "-"}, "<body>granite cliff</body>").status, 0);
        m_bucketFile = m_box.DataFolder() + "/" + std::to_string(kBucket) + ".dds";
        m_sound = CliSandbox::ReadAll(m_bucketFile);
        ASSERT_TRUE(FindEntry(m_sound, "0"));
        ASSERT_TRUE(FindEntry(m_sound, "u0"));
    }

    CliSandbox m_box;
    std::vector<std::string> m_pages;
    std::string m_other;
    std::string m_bucketFile;
    std::string m_sound;
};

TEST_F(CliDamageTest, ReadingLeavesDamageInPlaceAndRepairDropsWhatItListed) {
    struct Case {
        const char* what;
        const char* record;  // the identity status and repair give
        std::string (*damage)(std::string file);
    };
    const Case cases[] = {
        {"words record version", "bucket 5, dictionary u0",
         [](std::string file) {
             file[FindEntry(file, "0")->offset] = 9;
             return file;
         }},
        {"words record child", "bucket 5, dictionary u0",
         [](std::string file) {
             // The first item's child index of the root: now points before it.
             const size_t at = FindEntry(file, "0")->offset + 6;
             file[at] = static_cast<char>(0xFE);
             file[at + 1] = file[at + 2] = file[at + 3] = static_cast<char>(0xFF);
             return file;
         }},
        {"pages record count", "bucket 5, dictionary u0",
         [](std::string file) {
             file[FindEntry(file, "u0")->offset + 2] = 1;  // 256 + 3 pages
             return file;
         }},
        {"directory", "bucket 5 file",
         [](std::string file) {
             file[9] = static_cast<char>(0x7F);  // the directory lies past the end
             return file;
         }},
        {"cut short", nullptr,
         [](std::string file) { return file.substr(0, FindEntry(file, "0")->offset + 3); }},
        // The header lost: the file reads as a bucket without keys, and only
        // the names of its pages beside it tell that it held any.
        {"cut inside the header", "bucket 5 directory",
         [](std::string file) { return file.substr(0, 10); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        m_box.WriteFile(m_bucketFile, c.damage(m_sound));
        const auto before = BucketFiles(m_box);

        CliRun all = m_box.Run({"all", "granite"});
        EXPECT_EQ(all.status, 0) << all.err;
        EXPECT_EQ(all.out, m_other + "\n");
        EXPECT_EQ(m_box.Run({"next", "quarry"}).status, 1);
        EXPECT_EQ(m_box.Run({"all", "quarry"}).status, 1);
        CliRun status = m_box.Run({"status"});
        EXPECT_EQ(status.status, 0) << status.err;
        EXPECT_NE(status.out.find("Damaged:"), std::string::npos) << status.out;
        EXPECT_NE(status.out.find("holding 3 pages"), std::string::npos) << status.out;
        if (c.record) {
            EXPECT_NE(status.out.find(c.record), std::string::npos) << status.out;
        }
        EXPECT_EQ(m_box.Run({"check"}).status, 4);
        EXPECT_EQ(Changed(before, m_box), std::vector<std::string>{});

        // Asked and not confirmed: nothing changes.
        CliRun refused = m_box.Run({"repair"}, "n\n");
        EXPECT_EQ(refused.status, 1) << refused.err;
        for (const std::string& page : m_pages)
            EXPECT_NE(refused.out.find(page), std::string::npos) << refused.out;
        EXPECT_EQ(Changed(before, m_box), std::vector<std::string>{});

        CliRun repair = m_box.Run({"repair", "--yes"});
        EXPECT_EQ(repair.status, 0) << repair.err;
        std::vector<std::string> listed, dropped;
        for (const std::string& line : repair.OutLines()) {
            if (line.rfind("  bucket ", 0) == 0) listed.push_back(line.substr(2));
            if (line.rfind("Dropped bucket ", 0) == 0) dropped.push_back(line.substr(8));
        }
        ASSERT_EQ(listed.size(), 1u) << repair.out;
        EXPECT_EQ(dropped, listed);
        if (c.record) {
            EXPECT_EQ(listed[0].rfind(c.record, 0), 0u) << listed[0];
        }
        EXPECT_EQ(Changed(before, m_box), std::vector<std::string>{m_bucketFile})
            << "only the damaged bucket changes";
        CliRun after = m_box.Run({"status"});
        EXPECT_EQ(after.out.find("Damaged:"), std::string::npos) << after.out;
        const CliRun clean = m_box.Run({"repair"});
        EXPECT_EQ(clean.status, 0);
        EXPECT_EQ(clean.out.rfind("No damaged records in ", 0), 0u) << clean.out;

        // The pages can be captured again.
        for (const std::string& address : m_pages)
            ASSERT_EQ(m_box.Run({"capture", address, "-"}, "<body>granite quarry</body>").status,
                      0);
        EXPECT_EQ(m_box.Run({"all", "quarry"}).OutLines().size(), m_pages.size());
    }
}

// A capture into the damaged dictionary is a write to it: the dictionary is
// dropped and the page stored afresh, as before.
TEST_F(CliDamageTest, CaptureIntoTheDamagedDictionaryRebuildsIt) {
    std::string file = m_sound;
    file[FindEntry(file, "0")->offset] = 9;
    m_box.WriteFile(m_bucketFile, file);
    ASSERT_EQ(m_box.Run({"capture", m_pages[0], "-"}, "<body>basalt</body>").status, 0);
    EXPECT_EQ(m_box.Run({"all", "basalt"}).out, m_pages[0] + "\n");
    EXPECT_EQ(m_box.Run({"status"}).out.find("Damaged:"), std::string::npos);
}

}  // namespace
