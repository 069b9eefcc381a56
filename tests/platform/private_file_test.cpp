// Files of the user's data: opened without following links, created 0600
// whatever the umask, group and other bits taken off; replaced files never
// written through a link planted where their temporary file goes.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cerrno>
#include <filesystem>
#include <fstream>

#include "platform/atomic_file.h"
#include "platform/file_system.h"
#include "support/temp_dir.h"

namespace fs = std::filesystem;

namespace {

// Reads the whole file as bytes; the result is empty when the file cannot be opened.
std::string ReadText(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// symlink_status looks at a link itself rather than its target, so a link left at the path shows
// its own permissions instead of the target's.
fs::perms PermissionsOf(const std::string& path) { return fs::symlink_status(path).permissions(); }

// Exactly 0600: the mode a private file must end with when it has no execute bit.
constexpr fs::perms kOwnerReadWrite = fs::perms::owner_read | fs::perms::owner_write;

class ScopedUmask {
  public:
    // umask returns the previous mask, which the destructor puts back so later tests run under the
    // usual mask.
    explicit ScopedUmask(mode_t mask) : m_old(::umask(mask)) {}
    ~ScopedUmask() { ::umask(m_old); }

  private:
    mode_t m_old;
};

}  // namespace

TEST(PrivateFile, CreatedOwnerOnlyWhateverTheUmask) {
    TempDir dir;
    // With umask 0 nothing is masked off, so the owner-only mode of the new file must come from
    // the open call itself.
    ScopedUmask open(0);
    platform::CFile file;
    ASSERT_EQ(platform::OpenPrivateFile(dir / "new", &file), 0);
    file.Close();
    EXPECT_EQ(PermissionsOf(dir / "new"), kOwnerReadWrite);

    std::ofstream(dir / "loose") << "data";
    // An existing file open to everyone loses its group and other bits but keeps the owner's
    // execute bit, ending as 0700.
    fs::permissions(dir / "loose", fs::perms::all);
    ASSERT_EQ(platform::OpenPrivateFile(dir / "loose", &file), 0);
    file.Close();
    EXPECT_EQ(PermissionsOf(dir / "loose"), fs::perms::owner_all);
    EXPECT_EQ(ReadText(dir / "loose"), "data");  // opened, not truncated
}

TEST(PrivateFile, LinksAndFoldersAreRefused) {
    TempDir dir;
    std::ofstream(dir / "target") << "elsewhere";
    fs::create_symlink(dir / "target", dir / "link");
    fs::create_symlink(dir / "missing", dir / "dangling");
    fs::create_directory(dir / "folder");
    struct Case {
        const char* name;
        int error;
    } cases[] = {{"link", ELOOP}, {"dangling", ELOOP}, {"folder", EISDIR}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        platform::CFile file;
        EXPECT_EQ(platform::OpenPrivateFile(dir / c.name, &file), c.error);
        EXPECT_FALSE(file.IsOpen());
    }
    EXPECT_EQ(ReadText(dir / "target"), "elsewhere");
    EXPECT_FALSE(fs::exists(dir / "missing"));  // the dangling link made nothing
}

TEST(PrivateFile, ReplacingNeverWritesThroughALink) {
    TempDir dir;
    std::ofstream(dir / "target") << "elsewhere";
    // A link is planted first at the temporary name, then at the final name. Both times the
    // replacement writes a new regular file of its own, and the link's target keeps its text.
    for (const char* planted : {"file.tmp", "file"}) {
        SCOPED_TRACE(planted);
        fs::remove(dir / planted);
        fs::create_symlink(dir / "target", dir / planted);
        ASSERT_EQ(ReplaceFileContents(dir / "file", dir / "file.tmp", "ours"), 0);
        EXPECT_EQ(ReadText(dir / "target"), "elsewhere");
        EXPECT_FALSE(fs::is_symlink(dir / "file"));
        EXPECT_EQ(ReadText(dir / "file"), "ours");
        // The replaced file ends owner read and write only, like a newly created private file.
        EXPECT_EQ(PermissionsOf(dir / "file"), kOwnerReadWrite);
    }
    fs::remove(dir / "file");
    fs::create_symlink(dir / "target", dir / "file");
    std::string read;
    // Reading through a link at the path is refused with ELOOP as well.
    EXPECT_EQ(ReadWholeFile(dir / "file", &read, 100), ELOOP);
}

TEST(PrivateFile, OwnFolderRule) {
    TempDir dir;
    const std::string folder = dir / "f";
    fs::create_directory(folder);
    struct Case {
        fs::perms perms;
        platform::FolderPrivacy privacy;
        bool accepted;
    } cases[] = {
        {fs::perms::owner_all, platform::FolderPrivacy::kPrivate, true},
        {fs::perms::owner_all | fs::perms::group_read, platform::FolderPrivacy::kPrivate, false},
        {fs::perms::owner_all | fs::perms::group_read | fs::perms::others_exec,
         platform::FolderPrivacy::kNoOtherWriters, true},
        {fs::perms::owner_all | fs::perms::group_write, platform::FolderPrivacy::kNoOtherWriters,
         false},
        {fs::perms::all | fs::perms::sticky_bit, platform::FolderPrivacy::kNoOtherWriters, false},
    };
    // kPrivate accepts no group or other bits at all. kNoOtherWriters accepts read and execute for
    // them but no write bit, and the sticky bit does not make a world-writable folder acceptable.
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<unsigned>(c.perms));
        fs::permissions(folder, c.perms);
        // An empty result means the folder is accepted; otherwise it holds the reason.
        EXPECT_EQ(platform::CheckOwnFolder(folder, c.privacy).empty(), c.accepted);
    }
    // A link to a folder that would pass is still refused, and so is a plain file, each with its
    // own message.
    fs::create_directory_symlink(folder, dir / "link");
    EXPECT_EQ(platform::CheckOwnFolder(dir / "link", platform::FolderPrivacy::kNoOtherWriters),
              "is a link (a folder is needed)");
    std::ofstream(dir / "file") << "x";
    EXPECT_EQ(platform::CheckOwnFolder(dir / "file", platform::FolderPrivacy::kNoOtherWriters),
              "is not a folder");
}
