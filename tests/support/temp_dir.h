// Test helpers: a temporary folder removed with its contents at the end of a
// test, and a view of what the error log gained since a mark.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <string>

#include "services/error_log.h"

class TempDir {
  public:
    TempDir() {
        std::string pattern =
            (std::filesystem::temp_directory_path() / "pathmere-test-XXXXXX").string();
        char* made = mkdtemp(pattern.data());
        if (made) m_path = made;
    }
    ~TempDir() {
        std::error_code ec;
        if (!m_path.empty()) std::filesystem::remove_all(m_path, ec);
    }
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::string& path() const { return m_path; }
    std::string operator/(const std::string& name) const { return m_path + "/" + name; }

  private:
    std::string m_path;
};

// The error log only grows: tests mark its length and read what was added.
class LogWatch {
  public:
    LogWatch() : m_mark(g_errorLog.Text().size()) {}
    std::string Added() const { return g_errorLog.Text().substr(m_mark); }

  private:
    size_t m_mark;
};
