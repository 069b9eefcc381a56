// Module start-up: the runtime context built from a module folder, and the
// built libpathmere.so loaded with dlopen as a host loads it.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "host/runtime_context.h"
#include "platform/child_process.h"
#include "platform/dynamic_library.h"
#include "services/error_log.h"
#include "store/body_store.h"
#include "support/temp_dir.h"

namespace fs = std::filesystem;

namespace {

bool IsFolder(const std::string& path) { return fs::is_directory(path); }

TEST(RuntimeContext, BuildsAddressesAndStoresFromTheModuleFolder) {
    TempDir dir;
    ASSERT_TRUE(BuildRuntimeContext(dir.path()));
    EXPECT_EQ(std::string(g_dataFolder), dir / "data_256_17");
    EXPECT_EQ(std::string(g_statusPageUrl), "file://" + dir.path() + "/kiv.htm");
    ASSERT_NE(g_pageStore, nullptr);
    ASSERT_NE(g_termStore, nullptr);
    EXPECT_EQ(g_pageStore->BucketCount(), 17u);
    EXPECT_EQ(g_pageStore->Extension(), ".dds");
    EXPECT_EQ(g_termStore->BucketCount(), 1u);
    EXPECT_EQ(g_termStore->Extension(), ".bds");
    EXPECT_TRUE(IsFolder(dir / "data_256_17"));
    struct stat st {};
    ASSERT_EQ(stat(g_dataFolder, &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u) << "the data folder is the user's own";
    ReleaseRuntimeContext();
}

TEST(RuntimeContext, RefusesAFolderWhosePathsWouldNotFit) {
    LogWatch watch;
    // "file://" + folder + "/kiv.htm" must fit 259 characters; the data folder
    // name is longer still, so a folder of 245 characters fits neither.
    std::string folder = "/tmp/" + std::string(240, 'f');
    EXPECT_FALSE(BuildRuntimeContext(folder));
    EXPECT_EQ(g_pageStore, nullptr);
    EXPECT_EQ(g_termStore, nullptr);
    EXPECT_STREQ(g_dataFolder, "");
    EXPECT_STREQ(g_statusPageUrl, "");
    EXPECT_NE(watch.Added().find("path too long"), std::string::npos);
    EXPECT_FALSE(IsFolder(folder));
}

TEST(RuntimeContext, ModuleFolderAndRefusedHosts) {
    EXPECT_EQ(ModuleFolderOf("/home/u/.local/lib/pathmere/libpathmere.so"),
              "/home/u/.local/lib/pathmere");
    EXPECT_EQ(ModuleFolderOf("/libpathmere.so"), "");
    struct Case {
        const char* path;
        bool refused;
    } cases[] = {
        {"C:\\WINDOWS\\EXPLORER.EXE", true},
        {"/opt/my-explorer.exe-tools/bin/host", true},
        {"/usr/bin/Explorer.Exe", true},
        {"/usr/lib/chromium/chromium", false},
        {"C:\\Program Files\\Internet Explorer\\iexplore.exe", false},
    };
    for (const Case& c : cases) EXPECT_EQ(IsRefusedHost(c.path), c.refused) << c.path;
}

TEST(RuntimeContext, StoreMutexNameIsMadeFromTheScriptingClassId) {
    std::string name = StoreMutexName();
    EXPECT_EQ(name.size(), 65u);
    EXPECT_EQ(name.rfind("0x9FE890C2,0x5B4B,0x4771,{0xB6,", 0), 0u) << name;
    EXPECT_EQ(name.back(), '1');  // ends with the eighth byte, no closing brace
}

// --- the built module, loaded as a host loads it -----------------------------

// Runs in a child: loads the module at path and reports through the exit
// code whether its load handler accepted the process (0 accepted, 1 refused,
// 2 not loadable).
int LoadModuleAndReport(const std::string& modulePath) {
    platform::CDynamicLibrary module;
    if (!module.Open(modulePath)) return 2;
    using AcceptedFn = int (*)();
    auto accepted = reinterpret_cast<AcceptedFn>(module.Symbol("PathmereModuleAccepted"));
    if (accepted == nullptr) return 2;
    return accepted() == 1 ? 0 : 1;
}

std::string BuiltModule() { return std::string(PATHMERE_BINARY_DIR) + "/libpathmere.so"; }

class LoadedModule : public ::testing::Test {
  protected:
    void SetUp() override {
        if (!fs::exists(BuiltModule())) GTEST_SKIP() << "libpathmere.so was not built";
        fs::create_directories(moduleFolder);
        fs::copy_file(BuiltModule(), modulePath);
    }
    TempDir dir;
    std::string moduleFolder = dir / "lib";
    std::string modulePath = moduleFolder + "/libpathmere.so";
};

TEST_F(LoadedModule, LoadBuildsTheDataFolderBesideTheModule) {
    int pid = platform::StartChildProcess([this] { return LoadModuleAndReport(modulePath); });
    EXPECT_EQ(platform::WaitChildProcess(pid), 0);
    EXPECT_TRUE(IsFolder(moduleFolder + "/data_256_17"));
}

TEST_F(LoadedModule, ExistingDataIsUsedAsItIs) {
    std::string data = moduleFolder + "/data_256_17";
    fs::create_directories(data);
    {
        std::FILE* f = std::fopen((data + "/0.bds").c_str(), "wb");
        ASSERT_NE(f, nullptr);
        std::fputs("kept", f);
        std::fclose(f);
    }
    int pid = platform::StartChildProcess([this] { return LoadModuleAndReport(modulePath); });
    EXPECT_EQ(platform::WaitChildProcess(pid), 0);
    EXPECT_EQ(fs::file_size(data + "/0.bds"), 4u) << "loading writes nothing";
}

TEST_F(LoadedModule, AHostNamedExplorerExeIsRefusedAndGetsNoDataFolder) {
    // Re-run this test program under a name that contains "explorer.exe";
    // it loads the module and reports the handler's answer.
    std::string host = dir / "Explorer.EXE";
    fs::copy_file("/proc/self/exe", host);
    fs::permissions(host, fs::perms::owner_all);
    std::string command = "PATHMERE_PROBE_MODULE='" + modulePath + "' '" + host +
                          "' --gtest_filter=LoadProbe.* >/dev/null 2>&1";
    int status = std::system(command.c_str());
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 1) << "the module must refuse the host";
    EXPECT_FALSE(IsFolder(moduleFolder + "/data_256_17"));
}

// Not a test of its own: the probe that the refused-host test runs under
// another executable name. It exits with LoadModuleAndReport's answer.
TEST(LoadProbe, Run) {
    const char* module = std::getenv("PATHMERE_PROBE_MODULE");
    if (module == nullptr) GTEST_SKIP() << "only run as a probe";
    std::_Exit(LoadModuleAndReport(module));
}

}  // namespace
