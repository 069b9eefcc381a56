// Where the store lock lives and how a wait for it is told, with the real
// program and real processes: the lock folder beside the data folder when
// XDG_RUNTIME_DIR is not set, refusals of lock and data folders that are not
// the user's own, and a command that waits for a holder in another process.
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <thread>

#include "apps/pathmere/cli_sandbox.h"
#include "platform/child_process.h"
#include "store/named_mutex.h"
#include "store/process_stores.h"

namespace fs = std::filesystem;

namespace {

// A user other than the one running the test.
unsigned OtherUser() { return ::geteuid() == 65534 ? 65533 : 65534; }

// Changes the owner; false when this user may not (not the superuser).
bool GiveTo(const std::string& path, unsigned uid) {
    return ::chown(path.c_str(), uid, static_cast<gid_t>(-1)) == 0;
}

TEST(CliStoreLockFolder, BesideTheDataFolderWhenNoRuntimeFolderIsSet) {
    CliSandbox box;
    box.UnsetRuntimeFolder();
    CliRun run = box.Run({"capture", "https://e.example/", "-"}, "<body>quince</body>");
    ASSERT_EQ(run.status, 0) << run.err;
    const fs::path folder = box.LockFolderBesideData();
    ASSERT_TRUE(fs::is_directory(fs::symlink_status(folder)));
    EXPECT_EQ(fs::status(folder).permissions(), fs::perms::owner_all);
    size_t lockFiles = 0;
    for (const auto& entry : fs::directory_iterator(folder)) {
        ++lockFiles;
        EXPECT_EQ(entry.status().permissions(), fs::perms::owner_read | fs::perms::owner_write);
    }
    EXPECT_EQ(lockFiles, 1u);
    EXPECT_EQ(box.Run({"all", "quince"}).out, "https://e.example/\n");
}

// A lock or data folder another user could have made, or can change, is
// refused at start with its path and the reason, and nothing is done.
TEST(CliStoreLockFolder, FoldersNotTheUsersOwnAreRefused) {
    struct Case {
        const char* what;
        bool lockFolder;  // else the data folder
        std::function<bool(const std::string&)> spoil;
        const char* reason;
    } cases[] = {
        {"lock folder of another user", true,
         [](const std::string& path) { return GiveTo(path, OtherUser()); },
         "is owned by another user (uid "},
        {"lock folder open to all", true,
         [](const std::string& path) {
             fs::permissions(path, fs::perms::all);
             return true;
         },
         "is open to other users (mode 0777"},
        {"lock folder as a link", true,
         [](const std::string& path) {
             fs::rename(path, path + ".real");
             fs::create_directory_symlink(path + ".real", path);
             return true;
         },
         "is a link"},
        {"data folder of another user", false,
         [](const std::string& path) { return GiveTo(path, OtherUser()); },
         "is owned by another user (uid "},
        {"data folder others can write", false,
         [](const std::string& path) {
             fs::permissions(path, fs::perms::owner_all | fs::perms::group_all);
             return true;
         },
         "is open to other users (mode 0770"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CliSandbox box;
        box.UnsetRuntimeFolder();
        ASSERT_EQ(box.Run({"capture", "https://e.example/", "-"}, "<body>quince</body>").status, 0);
        const std::string path = c.lockFolder ? box.LockFolderBesideData() : box.DataFolder();
        if (!c.spoil(path)) {
            std::printf("skipped '%s': only the superuser can give a folder away\n", c.what);
            continue;
        }
        for (const std::vector<std::string>& args :
             {std::vector<std::string>{"status"}, std::vector<std::string>{"all", "quince"}}) {
            CliRun run = box.Run(args);
            EXPECT_EQ(run.status, 3) << run.out;
            EXPECT_EQ(run.out, "");
            EXPECT_NE(run.err.find(path + ": it " + c.reason), std::string::npos) << run.err;
            EXPECT_NE(run.err.find(c.lockFolder ? "store lock folder" : "data folder"),
                      std::string::npos);
        }
    }
}

TEST(CliStoreLockFolder, AReadableDataFolderIsTheUsersChoice) {
    CliSandbox box;
    ASSERT_EQ(box.Run({"capture", "https://e.example/", "-"}, "<body>quince</body>").status, 0);
    fs::permissions(box.DataFolder(), fs::perms::owner_all | fs::perms::group_read |
                                          fs::perms::group_exec | fs::perms::others_read |
                                          fs::perms::others_exec);
    EXPECT_EQ(box.Run({"all", "quince"}).status, 0);
}

// A child process of the test holds the store lock of the sandbox, as a
// running command would, until it is told to stop or killed.
class LockHolder {
  public:
    explicit LockHolder(const CliSandbox& box, int seconds) {
        const std::string runtime = box.RuntimeFolder();
        m_pid = platform::StartChildProcess([this, runtime, seconds] {
            m_ready.CloseReadEnd();
            ::setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
            CMclNamedMutex mutex(false, StoreMutexName().c_str(), nullptr);
            if (mutex.Wait(CMclNamedMutex::kInfinite) != CMclNamedMutex::kWaitObject0) return 2;
            m_ready.Send('h');
            std::this_thread::sleep_for(std::chrono::seconds(seconds));
            mutex.Release();
            return 0;
        });
        m_ready.CloseWriteEnd();
        uint8_t byte = 0;
        m_holding = m_ready.Receive(&byte);
    }
    ~LockHolder() {
        platform::KillChildProcess(m_pid);
        platform::WaitChildProcess(m_pid);
    }
    bool Holding() const { return m_holding; }
    int Pid() const { return m_pid; }

  private:
    platform::CProcessPipe m_ready;
    int m_pid = -1;
    bool m_holding = false;
};

TEST(CliStoreLockWait, ALongWaitIsToldOnceWithTheHolderAndGoesOn) {
    CliSandbox box;
    ASSERT_EQ(box.Run({"capture", "https://e.example/", "-"}, "<body>quince</body>").status, 0);
    LockHolder holder(box, 3);
    ASSERT_TRUE(holder.Holding());
    CliRun run = box.Run({"all", "quince"});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out, "https://e.example/\n");
    EXPECT_EQ(
        CliSandbox::CountOf(run.err, "waiting for the store lock " + box.RuntimeFolder() + "/"), 1u)
        << run.err;
    EXPECT_NE(run.err.find("(held by process " + std::to_string(holder.Pid()) + ")"),
              std::string::npos)
        << run.err;
}

TEST(CliStoreLockWait, AWaitingCommandCanBeInterrupted) {
    CliSandbox box;
    ASSERT_EQ(box.Run({"status"}).status, 0);
    LockHolder holder(box, 60);
    ASSERT_TRUE(holder.Holding());
    if (std::system("command -v timeout >/dev/null 2>&1") != 0)
        GTEST_SKIP() << "timeout(1) is needed to send the interrupt";
    // timeout sends SIGINT, as Ctrl-C does, after 3 seconds; its status 124
    // says the command was still running then and ended by the signal.
    CliRun run = box.RunProgram("timeout", {"-s", "INT", "3", box.Program(), "status"});
    EXPECT_EQ(run.status, 124) << run.err;
    EXPECT_NE(run.err.find("waiting for the store lock"), std::string::npos) << run.err;
    EXPECT_EQ(run.out, "");
}

}  // namespace
