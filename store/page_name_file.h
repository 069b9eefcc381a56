// CPageNameFile: the page-name file of one group, an ini file beside the
// bucket files that maps a dictionary's mask numbers to page addresses
// (section "main", key = number in decimal). Read and written only while the
// store mutex is held; every write replaces the whole file.
#pragma once

#include <string>

#include "dictionary/page_table.h"

// The longest name a page-name file gives back; longer addresses are cut.
inline constexpr size_t kPageNameMaxLength = 3999;
// The section that holds the names.
inline constexpr const char* kPageNameSection = "main";

class CPageNameFile final : public IPageNameFile {
  public:
    explicit CPageNameFile(std::string path) : m_path(std::move(path)) {}

    bool WriteName(int maskNumber, const char* pageName) const override;
    std::string ReadName(int maskNumber) const override;

    const std::string& Path() const { return m_path; }

  private:
    std::string m_path;
};
