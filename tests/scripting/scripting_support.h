// Helpers of the scripting tests: the statistics counters saved and
// restored around a test, the running of one test alone in a new process of
// this program (for cases that need an error log nothing has written to),
// and the status report's fixed pieces.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "services/search_totals.h"
#include "services/statistics.h"

// Saves every statistics counter and zeroes them; restores them at the end.
class CountersGuard {
  public:
    CountersGuard() { Zero(); }
    ~CountersGuard() {
        g_captureCount = m_captureCount;
        g_captureTimeMs = m_captureTimeMs;
        g_findTimeMs = m_findTimeMs;
        g_loadTimeMs = m_loadTimeMs;
        g_saveTimeMs = m_saveTimeMs;
        g_searchCount = m_searchCount;
        g_searchTimeMs = m_searchTimeMs;
        g_pagesChecked = m_pagesChecked;
        g_storageBytes = m_storageBytes;
        g_storedPages = m_storedPages;
        RestartSearchTotals();
    }
    CountersGuard(const CountersGuard&) = delete;
    CountersGuard& operator=(const CountersGuard&) = delete;

    static void Zero() {
        g_captureCount = 0;
        g_captureTimeMs = g_findTimeMs = g_loadTimeMs = g_saveTimeMs = 0;
        g_searchCount = 0;
        g_searchTimeMs = 0;
        g_pagesChecked = 0;
        g_storageBytes = 0;
        g_storedPages = 0;
        RestartSearchTotals();
    }

  private:
    int32_t m_captureCount = g_captureCount;
    double m_captureTimeMs = g_captureTimeMs;
    double m_findTimeMs = g_findTimeMs;
    double m_loadTimeMs = g_loadTimeMs;
    double m_saveTimeMs = g_saveTimeMs;
    int32_t m_searchCount = g_searchCount;
    double m_searchTimeMs = g_searchTimeMs;
    int32_t m_pagesChecked = g_pagesChecked;
    int32_t m_storageBytes = g_storageBytes;
    int32_t m_storedPages = g_storedPages;
};

// Set in the environment of a test run alone by RunTestAlone.
constexpr const char* kAloneVariable = "PATHMERE_TEST_ALONE";

// Runs the current test again, alone, in a new process of this program, and
// gives its exit status (0 when it passed).
inline int RunTestAlone() {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    const std::string filter = std::string(info->test_suite_name()) + "." + info->name();
    const std::string self = std::filesystem::read_symlink("/proc/self/exe").string();
    const std::string command = std::string(kAloneVariable) + "=1 '" + self + "' --gtest_filter='" +
                                filter + "' >/dev/null 2>&1";
    return std::system(command.c_str());
}

inline bool RunningAlone() { return std::getenv(kAloneVariable) != nullptr; }

constexpr const char* kTableHead =
    "<table><tr><th>Pages</th><th>Words</th><th>Average Frequency</th><th>Letters</th>"
    "<th>Arrays</th><th>Dead letters</th><th>Dead arrays</th>";
constexpr const char* kCheckHead = "<th>blank</th><th>dict only</th><th>index only</th>";
