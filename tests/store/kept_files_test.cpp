// A bucket file kept open after a read serves the next bucket only while its
// path names that same private file; a file replaced, removed, opened up to
// others or turned into a link is opened afresh, as it would be without
// keeping (the new file's bytes, permission bits taken off, a link refused).
#include "store/kept_files.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <functional>
#include <string>

#include "store/body_store.h"
#include "store/store_bucket.h"
#include "support/temp_dir.h"

namespace fs = std::filesystem;

namespace {

std::string ReadBack(CBodyStore& store) {
    CStoreBucket bucket(store, 0u);
    std::string data;
    bucket.ReadEntry("k", &data);
    return data;
}

void Write(CBodyStore& store, const std::string& data) {
    CStoreBucket bucket(store, 0u);
    bucket.WriteEntry("k", data.data(), static_cast<uint32_t>(data.size()));
}

TEST(KeptFiles, AKeptFileServesOnlyWhileItsPathNamesItAsAFreshOpenWould) {
    struct Case {
        const char* change;
        std::function<void(const std::string& path, const std::string& other)> apply;
        bool reused;
        std::string read;
        bool linkLeft;
    };
    const Case cases[] = {
        {"nothing", [](const std::string&, const std::string&) {}, true, "one", false},
        {"replaced by rename",
         [](const std::string& path, const std::string& other) { fs::rename(other, path); }, false,
         "two", false},
        {"removed", [](const std::string& path, const std::string&) { fs::remove(path); }, false,
         "", false},
        {"opened up to the group",
         [](const std::string& path, const std::string&) { ::chmod(path.c_str(), 0640); }, false,
         "one", false},
        {"turned into a link",
         [](const std::string& path, const std::string& other) {
             fs::remove(path);
             fs::create_symlink(other, path);
         },
         false, "", true},
    };
    for (const Case& c : cases) {
        TempDir folder, otherFolder;
        CBodyStore store(folder.path(), ".dds", 1);
        CBodyStore other(otherFolder.path(), ".dds", 1);
        Write(store, "one");
        Write(other, "two");
        ASSERT_EQ(ReadBack(store), "one") << c.change;  // read only: the file is kept
        const std::string path = store.BucketPath(0);
        c.apply(path, other.BucketPath(0));
        const uint64_t reuses = KeptFiles().Reuses();
        EXPECT_EQ(ReadBack(store), c.read) << c.change;
        EXPECT_EQ(KeptFiles().Reuses(), reuses + (c.reused ? 1 : 0)) << c.change;
        EXPECT_EQ(fs::is_symlink(path), c.linkLeft) << c.change;
        struct stat info {};
        if (!c.linkLeft && ::stat(path.c_str(), &info) == 0) {
            EXPECT_EQ(info.st_mode & 077, 0u) << c.change;
        }
        KeptFiles().Clear();
    }
}

}  // namespace
