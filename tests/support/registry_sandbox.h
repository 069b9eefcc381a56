// Test helper: points the registry at a fresh temporary folder for the life
// of the object (XDG_CONFIG_HOME is set to it and restored afterwards), so a
// test reads and writes real hive files without touching the user's own.
#pragma once

#include <cstdlib>
#include <string>

#include "support/temp_dir.h"

class RegistrySandbox {
  public:
    RegistrySandbox() {
        const char* old = std::getenv("XDG_CONFIG_HOME");
        m_hadOld = old != nullptr;
        if (old) m_old = old;
        setenv("XDG_CONFIG_HOME", m_dir.path().c_str(), 1);
    }
    ~RegistrySandbox() {
        if (m_hadOld)
            setenv("XDG_CONFIG_HOME", m_old.c_str(), 1);
        else
            unsetenv("XDG_CONFIG_HOME");
    }
    RegistrySandbox(const RegistrySandbox&) = delete;
    RegistrySandbox& operator=(const RegistrySandbox&) = delete;

    // The folder that holds the hive files.
    std::string Folder() const { return m_dir / "pathmere"; }
    std::string HiveFile(const char* fileName) const { return Folder() + "/" + fileName; }

  private:
    TempDir m_dir;
    std::string m_old;
    bool m_hadOld = false;
};
