// What the user is told when the store cannot be changed or read: work the
// module could not carry out ends with status 3 and one line saying what was
// not done and why, never with the message of success. The faults are real
// and bind the superuser too: folders in place of files, links, a lock file
// that cannot be opened, a registry folder that is a file.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "apps/pathmere/cli_sandbox.h"

namespace fs = std::filesystem;

namespace {

constexpr int kPageBuckets = 17;

// The last line of standard error (the command's own failure line).
std::string LastErrLine(const CliRun& run) {
    std::vector<std::string> lines = run.ErrLines();
    return lines.empty() ? std::string() : lines.back();
}

// Every bucket file of the page store replaced by a folder with a file in it,
// which no user can open or remove as a file.
void BlockEveryBucket(const CliSandbox& box) {
    for (int n = 0; n < kPageBuckets; ++n) {
        const std::string bucket = box.DataFolder() + "/" + std::to_string(n) + ".dds";
        fs::remove(bucket);
        fs::create_directories(bucket);
        std::ofstream(bucket + "/in-the-way") << "x";
    }
}

// The store lock's file replaced by a folder: no process can open the lock,
// so the module must not touch the store and must say so.
class LockBlocked {
  public:
    explicit LockBlocked(const CliSandbox& box) {
        for (const auto& entry : fs::directory_iterator(box.RuntimeFolder())) {
            if (entry.path().extension() == ".lock") m_path = entry.path().string();
        }
        fs::remove(m_path);
        fs::create_directory(m_path);
    }
    ~LockBlocked() { fs::remove(m_path); }
    bool Found() const { return !m_path.empty(); }

  private:
    std::string m_path;
};

TEST(CliFailureStatus, CaptureAndImportIntoBlockedBucketsFail) {
    CliSandbox box;
    ASSERT_EQ(box.Run({"capture", "https://e.example/first", "-"}, "<body>alpha</body>").status, 0);
    BlockEveryBucket(box);

    CliRun capture = box.Run({"capture", "https://e.example/second", "-"}, "<body>beta</body>");
    EXPECT_EQ(capture.status, 3) << capture.err;
    EXPECT_EQ(capture.out, "");
    EXPECT_NE(LastErrLine(capture).find("https://e.example/second was not stored: "),
              std::string::npos)
        << capture.err;
    EXPECT_NE(LastErrLine(capture).find("Is a directory"), std::string::npos) << capture.err;

    for (int i = 0; i < 3; ++i)
        box.WritePage("three/p" + std::to_string(i) + ".html", "P", "gamma");
    CliRun import = box.Run({"import", "--no-progress", box.Root() + "/pages/three"});
    EXPECT_EQ(import.status, 3) << import.err;
    EXPECT_NE(import.out.find("Imported 0 pages"), std::string::npos) << import.out;
    EXPECT_NE(import.out.find("3 not stored"), std::string::npos) << import.out;
    EXPECT_NE(LastErrLine(import).find("3 pages were not stored: "), std::string::npos)
        << import.err;

    CliRun status = box.Run({"status"});
    EXPECT_EQ(status.status, 3);
    EXPECT_NE(LastErrLine(status).find("the store could not be read"), std::string::npos)
        << status.err;
}

// Permission bits bind ordinary users only; the faults above bind the
// superuser too.
TEST(CliFailureStatus, ReadOnlyBucketsAndFolderFailForAnOrdinaryUser) {
    CliSandbox box;
    if (!box.PermissionsAreEnforced())
        GTEST_SKIP() << "the superuser ignores permission bits; folders in place of bucket "
                        "files and a blocked lock test the same failures";
    ASSERT_EQ(box.Run({"status"}).status, 0);  // makes every bucket file
    for (int n = 0; n < kPageBuckets; ++n)
        fs::permissions(box.DataFolder() + "/" + std::to_string(n) + ".dds", fs::perms::owner_read);
    CliRun readOnly = box.Run({"capture", "https://e.example/", "-"}, "<body>theta</body>");
    EXPECT_EQ(readOnly.status, 3);
    EXPECT_NE(LastErrLine(readOnly).find("was not stored: "), std::string::npos) << readOnly.err;
    EXPECT_NE(LastErrLine(readOnly).find("Permission denied"), std::string::npos) << readOnly.err;

    fs::permissions(box.DataFolder(), fs::perms::owner_read | fs::perms::owner_exec);
    CliRun folder = box.Run({"capture", "https://e.example/", "-"}, "<body>theta</body>");
    EXPECT_EQ(folder.status, 3);
    EXPECT_NE(folder.err.find("is not writable"), std::string::npos) << folder.err;
    fs::permissions(box.DataFolder(), fs::perms::owner_all);
}

TEST(CliFailureStatus, WithoutTheStoreLockNothingIsChangedAndEachCommandSaysSo) {
    CliSandbox box;
    ASSERT_EQ(box.Run({"capture", "https://e.example/kept", "-"}, "<body>precious</body>").status,
              0);
    ASSERT_EQ(box.Run({"next", "precious"}).status, 0);
    {
        LockBlocked blocked(box);
        ASSERT_TRUE(blocked.Found());
        struct Case {
            std::vector<std::string> args;
            std::string input;
            const char* notDone;
        } cases[] = {
            {{"capture", "https://e.example/new", "-"},
             "<body>fresh</body>",
             "https://e.example/new was not stored: Store lock unavailable"},
            {{"forget", "precious"}, "", "https://e.example/kept was not forgotten: "},
            {{"clear", "--yes"}, "", "the page store was not cleared: Store lock unavailable"},
            {{"status"}, "", "the store could not be read"},
            {{"all", "precious"}, "", "the store could not be read, so nothing was found: "},
            {{"next", "precious"}, "", "the store could not be read, so nothing was found: "},
        };
        for (const Case& c : cases) {
            SCOPED_TRACE(c.args[0]);
            CliRun run = box.Run(c.args, c.input);
            EXPECT_EQ(run.status, 3) << run.out << run.err;
            EXPECT_NE(LastErrLine(run).find(c.notDone), std::string::npos) << run.err;
            EXPECT_EQ(run.out.find("Captured"), std::string::npos);
            EXPECT_EQ(run.out.find("Cleared"), std::string::npos);
        }
    }
    // Nothing was lost or half done.
    EXPECT_EQ(box.Run({"all", "precious"}).out, "https://e.example/kept\n");
    EXPECT_EQ(box.Run({"all", "fresh"}).status, 1);
}

TEST(CliFailureStatus, SettingsThatCannotBeSavedFail) {
    CliSandbox box;
    ASSERT_EQ(box.Run({"settings", "set", "--cache-days", "30"}).status, 0);
    const std::string registry = box.ConfigFolder() + "/pathmere";
    fs::rename(registry, registry + ".away");
    std::ofstream(registry) << "a file where the registry folder belongs";

    CliRun set = box.Run({"settings", "set", "--cache-days", "7"});
    EXPECT_EQ(set.status, 3);
    EXPECT_EQ(set.out, "");
    EXPECT_NE(LastErrLine(set).find("the settings were not saved: Unable to save the settings"),
              std::string::npos)
        << set.err;

    fs::remove(registry);
    fs::rename(registry + ".away", registry);
    EXPECT_NE(box.Run({"settings"}).out.find("cache days:   30\n"), std::string::npos);
}

// A link planted in the data folder never makes Pathmere write where it
// points: a bucket file that is a link is refused, and a page-name file that
// is a link is replaced, not written through.
TEST(CliFailureStatus, LinksInTheDataFolderAreNeverWrittenThrough) {
    CliSandbox box;
    ASSERT_EQ(box.Run({"status"}).status, 0);  // makes the data folder
    const std::string outside = box.WriteFile("outside.txt", "not Pathmere's");
    for (int n = 0; n < kPageBuckets; ++n) {
        const std::string name = box.DataFolder() + "/" + std::to_string(n);
        fs::remove(name + ".dds");  // the status run made it
        fs::create_symlink(outside, name + ".dds");
        fs::create_symlink(outside, name + "_u0.ini");
    }
    CliRun linked = box.Run({"capture", "https://e.example/a", "-"}, "<body>delta</body>");
    EXPECT_EQ(linked.status, 3);
    EXPECT_NE(LastErrLine(linked).find("Too many levels of symbolic links"), std::string::npos)
        << linked.err;
    EXPECT_EQ(CliSandbox::ReadAll(outside), "not Pathmere's");

    for (int n = 0; n < kPageBuckets; ++n)
        fs::remove(box.DataFolder() + "/" + std::to_string(n) + ".dds");
    CliRun stored = box.Run({"capture", "https://e.example/a", "-"}, "<body>delta</body>");
    EXPECT_EQ(stored.status, 0) << stored.err;
    EXPECT_EQ(CliSandbox::ReadAll(outside), "not Pathmere's");
    EXPECT_EQ(box.Run({"all", "delta"}).out, "https://e.example/a\n");
    for (const auto& entry : fs::directory_iterator(box.DataFolder())) {
        if (fs::is_symlink(entry.symlink_status())) continue;
        SCOPED_TRACE(entry.path().string());
        EXPECT_EQ(entry.status().permissions() & (fs::perms::group_all | fs::perms::others_all),
                  fs::perms::none);
    }
}

}  // namespace
