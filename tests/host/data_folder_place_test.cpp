// Where each user's pages are kept: beside a module in a folder of the
// user's own, else in $XDG_DATA_HOME/pathmere (default
// ~/.local/share/pathmere), which is made with mode 0700.
#include "host/data_folder_place.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include "support/store_test_util.h"
#include "support/temp_dir.h"

namespace {

class DataFolderPlaceTest : public ::testing::Test {
  protected:
    TempDir m_root;
    std::string m_home = m_root / "home";
    ScopedEnv m_homeEnv{"HOME", m_home.c_str()};
    ScopedEnv m_xdgEnv{"XDG_DATA_HOME", nullptr};
};

TEST_F(DataFolderPlaceTest, AModuleInTheUsersOwnFolderKeepsThePagesBesideIt) {
    const std::string module = m_root / "lib";
    ASSERT_EQ(mkdir(module.c_str(), 0700), 0);
    EXPECT_EQ(DataFolderParent(module), module);
}

TEST_F(DataFolderPlaceTest, AModuleOfTheSystemKeepsThePagesInTheUsersDataFolder) {
    // Under /usr/ even for the superuser, who may write there.
    const std::string expected = m_home + "/.local/share/pathmere";
    EXPECT_EQ(DataFolderParent("/usr/lib/pathmere"), expected);
    struct stat made;
    ASSERT_EQ(stat(expected.c_str(), &made), 0);
    EXPECT_TRUE(S_ISDIR(made.st_mode));
    EXPECT_EQ(made.st_mode & 0777, 0700u);
}

TEST_F(DataFolderPlaceTest, XdgDataHomeNamesTheUsersDataFolderWhenAbsolute) {
    const std::string xdg = m_root / "xdg";
    {
        ScopedEnv absolute("XDG_DATA_HOME", xdg.c_str());
        EXPECT_EQ(DataFolderParent("/usr/lib/pathmere"), xdg + "/pathmere");
    }
    ScopedEnv relative("XDG_DATA_HOME", "relative/data");
    EXPECT_EQ(DataFolderParent("/usr/lib/pathmere"), m_home + "/.local/share/pathmere");
}

TEST_F(DataFolderPlaceTest, AFolderOfAnotherUserIsNotTheUsers) {
    if (geteuid() != 0) GTEST_SKIP() << "giving a folder to another user needs the superuser";
    const std::string module = m_root / "theirs";
    ASSERT_EQ(mkdir(module.c_str(), 0755), 0);
    ASSERT_EQ(chown(module.c_str(), 65534, 65534), 0);
    EXPECT_EQ(DataFolderParent(module), m_home + "/.local/share/pathmere");
}

TEST_F(DataFolderPlaceTest, NoFolderWhenTheUsersDataFolderCannotBeMade) {
    // A file where the data home's folder would be.
    ASSERT_EQ(mkdir(m_home.c_str(), 0700), 0);
    FILE* blocker = fopen((m_home + "/.local").c_str(), "w");
    ASSERT_NE(blocker, nullptr);
    fclose(blocker);
    EXPECT_EQ(DataFolderParent("/usr/lib/pathmere"), "");
}

}  // namespace
