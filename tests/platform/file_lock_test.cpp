// Lock files: the per-user folder rules, safe file names, and flock's
// ownership by the open file description.
#include "platform/file_lock.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <set>

#include "support/store_test_util.h"
#include "support/temp_dir.h"

namespace fs = std::filesystem;

TEST(FileLock, UserLockFolderComesFromTheEnvironment) {
    {
        ScopedEnv env("XDG_RUNTIME_DIR", "/run/user/4242");
        EXPECT_EQ(platform::UserLockFolder(), "/run/user/4242");
    }
    for (const char* value : {static_cast<const char*>(nullptr), "", "relative/dir"}) {
        ScopedEnv env("XDG_RUNTIME_DIR", value);
        EXPECT_EQ(platform::UserLockFolder().rfind("/tmp/pathmere-", 0), 0u);
        // Beside the data folder, where only its user can make a folder.
        EXPECT_EQ(platform::UserLockFolder("/home/me/.local/lib/pathmere/data_256_17"),
                  "/home/me/.local/lib/pathmere/locks");
    }
    ScopedEnv env("XDG_RUNTIME_DIR", "/run/user/4242");
    EXPECT_EQ(platform::UserLockFolder("/home/me/data_256_17"), "/run/user/4242");
}

TEST(FileLock, NamesAreSafeAndDistinct) {
    EXPECT_EQ(platform::LockFileName("abc-1.2_x"), "pathmere-abc-1.2_x.lock");
    EXPECT_EQ(platform::LockFileName("0x1,{0xA"), "pathmere-0x1%2C%7B0xA.lock");
    EXPECT_EQ(platform::LockFileName("../up"), "pathmere-..%2Fup.lock");
    std::set<std::string> names;
    for (int c = 1; c < 256; ++c) {
        const std::string name = platform::LockFileName(std::string("a") + static_cast<char>(c));
        EXPECT_EQ(name.find('/'), std::string::npos);
        names.insert(name);
    }
    EXPECT_EQ(names.size(), 255u);
    names.insert(platform::LockFileName("a%2F"));  // the escape character is itself escaped
    EXPECT_EQ(names.size(), 256u);
}

TEST(FileLock, FolderRule) {
    struct Case {
        bool directory;
        uint32_t owner, mode, me;
        bool accepted;
    };
    const Case cases[] = {
        {true, 1000, 040700, 1000, true},  {true, 1000, 040500, 1000, true},
        {true, 1001, 040700, 1000, false}, {true, 0, 040700, 1000, false},
        {true, 1000, 040750, 1000, false}, {true, 1000, 040701, 1000, false},
        {true, 1000, 041777, 1000, false}, {false, 1000, 0100600, 1000, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(platform::IsPrivateFolder(c.directory, c.owner, c.mode, c.me), c.accepted)
            << std::oct << c.mode << " owner " << std::dec << c.owner;
    }
}

TEST(FileLock, OpensOrCreatesInAPrivateFolder) {
    TempDir dir;
    const std::string folder = dir / "locks";
    platform::LockFileOpening first = platform::OpenLockFileIn(folder, "m");
    ASSERT_GE(first.descriptor, 0) << first.error;
    EXPECT_FALSE(first.existed);
    EXPECT_EQ(fs::status(folder).permissions() & fs::perms::all, fs::perms::owner_all);
    const std::string file = folder + "/" + platform::LockFileName("m");
    EXPECT_TRUE(fs::is_regular_file(file));
    EXPECT_EQ(fs::status(file).permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write);
    platform::LockFileOpening second = platform::OpenLockFileIn(folder, "m");
    ASSERT_GE(second.descriptor, 0);
    EXPECT_TRUE(second.existed);
    platform::CloseDescriptor(first.descriptor);
    platform::CloseDescriptor(second.descriptor);
}

TEST(FileLock, RefusesUnsafeFoldersAndLinks) {
    TempDir dir;
    const std::string open = dir / "open";
    fs::create_directory(open);
    fs::permissions(open, fs::perms::owner_all | fs::perms::others_exec);
    const std::string linked = dir / "linked";
    fs::create_directory_symlink(dir.path(), linked);
    const std::string target = dir / "target";
    const std::string privateFolder = dir / "private";
    fs::create_directory(privateFolder);
    fs::permissions(privateFolder, fs::perms::owner_all);
    fs::create_symlink(target, privateFolder + "/" + platform::LockFileName("m"));

    for (const std::string& folder : {open, linked, privateFolder}) {
        platform::LockFileOpening opening = platform::OpenLockFileIn(folder, "m");
        EXPECT_EQ(opening.descriptor, -1) << folder;
        EXPECT_NE(opening.error, 0) << folder;
    }
    EXPECT_FALSE(fs::exists(target));  // the link was not followed
}

// flock belongs to the open file description: two opens of one file exclude
// each other even in one process, and closing a third descriptor of the file
// does not drop the lock (as it would for an fcntl record lock).
TEST(FileLock, LockBelongsToTheOpenFile) {
    TempDir dir;
    auto one = platform::OpenLockFileIn(dir.path(), "m");
    auto two = platform::OpenLockFileIn(dir.path(), "m");
    auto three = platform::OpenLockFileIn(dir.path(), "m");
    ASSERT_GE(one.descriptor, 0);
    ASSERT_GE(two.descriptor, 0);
    ASSERT_GE(three.descriptor, 0);
    ASSERT_EQ(platform::LockExclusive(one.descriptor), 0);
    EXPECT_EQ(platform::TryLockExclusive(two.descriptor), platform::kLockBusy);
    platform::CloseDescriptor(three.descriptor);
    EXPECT_EQ(platform::TryLockExclusive(two.descriptor), platform::kLockBusy);
    EXPECT_EQ(platform::Unlock(one.descriptor), 0);
    EXPECT_EQ(platform::TryLockExclusive(two.descriptor), 0);
    platform::CloseDescriptor(one.descriptor);
    platform::CloseDescriptor(two.descriptor);
}

// The holder's id replaces the one before it whole, whether it is shorter or
// longer, and whatever an older writer left (an id and its newline): every
// id is written at the same width, so the file never needs cutting.
TEST(FileLock, HolderIdReplacesTheOneBefore) {
    TempDir dir;
    auto opening = platform::OpenLockFileIn(dir.path(), "m");
    ASSERT_GE(opening.descriptor, 0);
    const std::string file = dir.path() + "/" + platform::LockFileName("m");
    ASSERT_EQ(::pwrite(opening.descriptor, "987654321\n", 10, 0), 10);
    EXPECT_EQ(platform::ReadLockHolder(opening.descriptor), 987654321);
    for (int id : {1234567, 42, 1999999999, 7}) {
        platform::WriteLockHolder(opening.descriptor, id);
        EXPECT_EQ(platform::ReadLockHolder(opening.descriptor), id);
        const std::string id10 = std::to_string(id);
        EXPECT_EQ(ReadFileBytes(file), Bytes(std::string(10 - id10.size(), ' ') + id10 + "\n"));
    }
    platform::CloseDescriptor(opening.descriptor);
}
