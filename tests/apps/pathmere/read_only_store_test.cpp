// A store on a read-only mount is read, not judged damaged: check calls it
// sound, the reading commands find what it holds and succeed, the store
// says once that nothing is saved to it, commands that must write say they
// could not, and no byte of the data folder changes. The mount is a real
// read-only bind mount in a mount namespace of the command's own (as the
// superuser); elsewhere the data folder loses its write permission, which
// binds an ordinary user.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "apps/pathmere/cli_sandbox.h"

namespace fs = std::filesystem;

namespace {

// Every file of a folder and its bytes.
std::map<std::string, std::string> FolderBytes(const std::string& folder) {
    std::map<std::string, std::string> files;
    for (const auto& item : fs::recursive_directory_iterator(folder))
        if (item.is_regular_file())
            files[item.path().string()] = CliSandbox::ReadAll(item.path().string());
    return files;
}

// Runs pathmere with the sandbox's data folder read-only.
class ReadOnlyStore {
  public:
    explicit ReadOnlyStore(const CliSandbox& box) : m_box(box) {
        if (::geteuid() == 0) {
            m_mounted = box.RunProgram("/usr/bin/unshare", {"-m", "true"}).status == 0;
        } else {
            fs::permissions(box.DataFolder(), fs::perms::owner_write, fs::perm_options::remove);
            m_unwritable = true;
        }
    }
    ~ReadOnlyStore() {
        if (m_unwritable)
            fs::permissions(m_box.DataFolder(), fs::perms::owner_write, fs::perm_options::add);
    }
    bool Usable() const { return m_mounted || m_unwritable; }

    CliRun Run(std::vector<std::string> args, const std::string& input = "") const {
        if (!m_mounted) return m_box.Run(args, input);
        const std::string script =
            "mount --bind \"$1\" \"$1\" && mount -o remount,ro,bind \"$1\" && shift && "
            "exec \"$0\" \"$@\"";
        args.insert(args.begin(),
                    {"-m", "/bin/sh", "-c", script, m_box.Program(), m_box.DataFolder()});
        return m_box.RunProgram("/usr/bin/unshare", args, input);
    }

  private:
    const CliSandbox& m_box;
    bool m_mounted = false;
    bool m_unwritable = false;
};

const char kNothingSaved[] = "cannot be written";

TEST(CliReadOnlyStore, IsReadNotJudgedDamaged) {
    CliSandbox box;
    const std::vector<std::string> pages = {"https://ro.example/one", "https://ro.example/two",
                                            "https://ro.example/three"};
    for (const std::string& page : pages)
        ASSERT_EQ(box.Run({"capture", page, "-"}, "<body>granite quarry</body>").status, 0);
    ASSERT_EQ(box.Run({"all", "granite"}).status, 0);  // remembers the term
    const CliRun sound = box.Run({"check"});
    ASSERT_EQ(sound.status, 0) << sound.out;

    ReadOnlyStore store(box);
    if (!store.Usable()) GTEST_SKIP() << "no read-only mount can be made here";
    const auto before = FolderBytes(box.DataFolder());

    const CliRun check = store.Run({"check"});
    EXPECT_EQ(check.status, 0) << check.out << check.err;
    EXPECT_NE(check.out.find("is sound"), std::string::npos) << check.out;
    EXPECT_NE(check.out.find(", 3 pages"), std::string::npos) << check.out;

    const CliRun all = store.Run({"all", "quarry"});
    EXPECT_EQ(all.status, 0) << all.err;
    EXPECT_EQ(all.OutLines().size(), pages.size()) << all.out;
    EXPECT_EQ(CliSandbox::CountOf(all.err, kNothingSaved), 1u) << "said once: " << all.err;

    const CliRun next = store.Run({"next", "granite"});
    EXPECT_EQ(next.status, 0) << next.err;
    EXPECT_NE(next.out.find("https://ro.example/"), std::string::npos) << next.out;

    const CliRun status = store.Run({"status"});
    EXPECT_EQ(status.status, 0) << status.err;
    EXPECT_EQ(status.out.find("Damaged:"), std::string::npos) << status.out;

    const CliRun terms = store.Run({"terms"});
    EXPECT_EQ(terms.status, 0) << terms.err;
    EXPECT_NE(terms.out.find("granite"), std::string::npos) << terms.out;

    const CliRun repair = store.Run({"repair", "--yes"});
    EXPECT_EQ(repair.status, 0) << repair.err;
    EXPECT_EQ(repair.out.rfind("No damaged records in ", 0), 0u) << repair.out;

    // What must write says it could not.
    const CliRun forgetTerm = store.Run({"terms", "delete", "granite"});
    EXPECT_EQ(forgetTerm.status, 3) << forgetTerm.out << forgetTerm.err;
    EXPECT_EQ(forgetTerm.err.find("no such"), std::string::npos) << forgetTerm.err;
    const CliRun capture =
        store.Run({"capture", "https://ro.example/four", "-"}, "<body>basalt</body>");
    EXPECT_EQ(capture.status, 3) << capture.out << capture.err;

    EXPECT_EQ(FolderBytes(box.DataFolder()), before) << "the read-only store changed";
}

// A file in the way of a bucket file is no damage to the store's data: check
// could not check it (status 3), and says which file.
TEST(CliReadOnlyStore, AFileThatCannotBeReadIsNotDamage) {
    CliSandbox box;
    ASSERT_EQ(box.Run({"capture", "https://ro.example/one", "-"}, "<body>granite</body>").status,
              0);
    const std::string bucket = box.DataFolder() + "/3.dds";
    fs::remove(bucket);
    fs::create_directories(bucket);
    const CliRun check = box.Run({"check"});
    EXPECT_EQ(check.status, 3) << check.out << check.err;
    EXPECT_NE(check.out.find(bucket), std::string::npos) << check.out;
}

}  // namespace
