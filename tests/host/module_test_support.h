// Loading the built libpathmere.so as a host does, from a module folder of
// its own, with the registry and the browsers' manifest folders pointed at
// temporary folders. Each scenario runs in a forked child, so every load
// starts with fresh module state; a child reports the first failed check on
// the standard error stream and through its exit status (the check's line).
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>

#include "host/host_exports.h"
#include "platform/child_process.h"
#include "platform/dynamic_library.h"
#include "support/temp_dir.h"

// In a child: fails the scenario with the line of the check.
#define CHILD_CHECK(condition)                                                                 \
    do {                                                                                       \
        if (!(condition)) {                                                                    \
            std::fprintf(stderr, "%s:%d: check failed: %s\n", __FILE__, __LINE__, #condition); \
            return 1 + __LINE__ % 240;                                                         \
        }                                                                                      \
    } while (0)

// The module's entry points, looked up by name.
struct ModuleExports {
    decltype(&DllCanUnloadNow) canUnloadNow = nullptr;
    decltype(&DllGetClassObject) getClassObject = nullptr;
    decltype(&DllRegisterServer) registerServer = nullptr;
    decltype(&DllUnregisterServer) unregisterServer = nullptr;
    decltype(&PathmereModuleAccepted) moduleAccepted = nullptr;
    decltype(&PathmereDataFolder) dataFolder = nullptr;
    decltype(&PathmereCreateHostWindow) createHostWindow = nullptr;
    decltype(&PathmereDestroyWindow) destroyWindow = nullptr;
    decltype(&PathmereFindWindowEx) findWindowEx = nullptr;
    decltype(&PathmereSendMessage) sendMessage = nullptr;
    decltype(&PathmerePostMessage) postMessage = nullptr;
    decltype(&PathmerePumpMessages) pumpMessages = nullptr;
    decltype(&PathmereSetWindowText) setWindowText = nullptr;
    decltype(&PathmereGetWindowText) getWindowText = nullptr;
    decltype(&PathmereGetWindowTextLength) getWindowTextLength = nullptr;
    decltype(&PathmereClickToolbarButton) clickToolbarButton = nullptr;
    decltype(&PathmereGetSearchState) getSearchState = nullptr;
    decltype(&PathmereSetSearchState) setSearchState = nullptr;
    decltype(&PathmereCopyErrorLog) copyErrorLog = nullptr;
    decltype(&PathmereSearchBoxText) searchBoxText = nullptr;
    decltype(&PathmereWaitForIndexing) waitForIndexing = nullptr;

    // Loads the module at path and looks every entry point up; false when
    // the module or any entry point is missing.
    bool Load(const std::string& path) {
        platform::CDynamicLibrary module;
        if (!module.Open(path)) return false;
        bool all = true;
        auto find = [&](auto& pointer, const char* name) {
            pointer =
                reinterpret_cast<std::remove_reference_t<decltype(pointer)>>(module.Symbol(name));
            if (pointer == nullptr) {
                std::fprintf(stderr, "missing export %s\n", name);
                all = false;
            }
        };
        find(canUnloadNow, "DllCanUnloadNow");
        find(getClassObject, "DllGetClassObject");
        find(registerServer, "DllRegisterServer");
        find(unregisterServer, "DllUnregisterServer");
        find(moduleAccepted, "PathmereModuleAccepted");
        find(dataFolder, "PathmereDataFolder");
        find(createHostWindow, "PathmereCreateHostWindow");
        find(destroyWindow, "PathmereDestroyWindow");
        find(findWindowEx, "PathmereFindWindowEx");
        find(sendMessage, "PathmereSendMessage");
        find(postMessage, "PathmerePostMessage");
        find(pumpMessages, "PathmerePumpMessages");
        find(setWindowText, "PathmereSetWindowText");
        find(getWindowText, "PathmereGetWindowText");
        find(getWindowTextLength, "PathmereGetWindowTextLength");
        find(clickToolbarButton, "PathmereClickToolbarButton");
        find(getSearchState, "PathmereGetSearchState");
        find(setSearchState, "PathmereSetSearchState");
        find(copyErrorLog, "PathmereCopyErrorLog");
        find(searchBoxText, "PathmereSearchBoxText");
        find(waitForIndexing, "PathmereWaitForIndexing");
        module.KeepLoaded();  // the module stays loaded for the rest of the process
        return all;
    }
};

// Sets an environment variable for the life of the object.
class CScopedEnvironment {
  public:
    CScopedEnvironment(const char* name, const std::string& value) : m_name(name) {
        const char* old = std::getenv(name);
        m_hadOld = old != nullptr;
        if (old) m_old = old;
        setenv(name, value.c_str(), 1);
    }
    ~CScopedEnvironment() {
        if (m_hadOld)
            setenv(m_name, m_old.c_str(), 1);
        else
            unsetenv(m_name);
    }
    CScopedEnvironment(const CScopedEnvironment&) = delete;
    CScopedEnvironment& operator=(const CScopedEnvironment&) = delete;

  private:
    const char* m_name;
    std::string m_old;
    bool m_hadOld = false;
};

inline std::string BuiltModule() { return std::string(PATHMERE_BINARY_DIR) + "/libpathmere.so"; }

class LoadedModuleTest : public ::testing::Test {
  protected:
    void SetUp() override {
        if (!std::filesystem::exists(BuiltModule())) GTEST_SKIP() << "libpathmere.so was not built";
        std::filesystem::create_directories(m_moduleFolder);
        std::filesystem::copy_file(BuiltModule(), m_modulePath);
    }

    // Runs scenario in a child that has loaded the module; its exit status.
    int RunWithModule(const std::function<int(ModuleExports&)>& scenario) {
        const std::string path = m_modulePath;
        const int pid = platform::StartChildProcess([&] {
            ModuleExports module;
            if (!module.Load(path)) return 250;
            const int result = scenario(module);
            std::fflush(stderr);
            return result;
        });
        return platform::WaitChildProcess(pid);
    }
    void ExpectScenarioPasses(const std::function<int(ModuleExports&)>& scenario) {
        EXPECT_EQ(RunWithModule(scenario), 0) << "the child's failed check is on the error stream";
    }

    TempDir m_root;
    CScopedEnvironment m_home{"HOME", m_root / "home"};
    CScopedEnvironment m_config{"XDG_CONFIG_HOME", m_root / "config"};
    // A folder name a JSON text and a shell would both have to quote.
    std::string m_moduleFolder = m_root / "lib \"pm\"";
    std::string m_modulePath = m_moduleFolder + "/libpathmere.so";
};
