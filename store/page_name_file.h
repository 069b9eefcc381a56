// CPageNameFile: the page-name file of one group, an ini file beside the
// bucket files that maps a dictionary's mask numbers to page addresses
// (section "main", key = number in decimal). Read and written only while the
// store mutex is held; every write replaces the whole file, and keeps its
// sums file (store/page_name_sums.h) with it.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "dictionary/page_table.h"
#include "platform/ini_file.h"
#include "services/public_names.h"

// The longest name a page-name file gives back; a page with a longer address
// is refused before it reaches the store (kLongestPageAddress).
inline constexpr size_t kPageNameMaxLength = kLongestPageAddress;
// The section that holds the names.
inline constexpr const char* kPageNameSection = "main";

// The paths of the page-name files of one bucket that lie in a store's
// folder ("<bucket>_u<group>.ini"), in name order.
std::vector<std::string> PageNameFilesOfBucket(const std::string& folder, uint32_t bucketNumber);
// Removes them and their sums files (the bucket's file was removed); false
// when one is left (logged).
bool RemoveBucketPageNameFiles(const std::string& folder, uint32_t bucketNumber);
// Removes one page-name file and its sums file; true when neither is left.
bool RemovePageNameFile(const std::string& path);
// Sets the names of these mask numbers, in order, in the page-name file at
// path with one replacement of it, and their sums in its sums file; false,
// the file unchanged, when it cannot be read or a name cannot be held.
bool WritePageNames(const std::string& path, const std::vector<std::pair<int, std::string>>& names);
// Writes the page-name file at path anew with names (by mask number, each
// once) and their sums; removes it when there are none.
bool ReplacePageNames(const std::string& path,
                      const std::vector<std::pair<int, std::string>>& names);

class CPageNameFile final : public IPageNameFile {
  public:
    explicit CPageNameFile(std::string path) : m_path(std::move(path)) {}

    bool WriteName(int maskNumber, const char* pageName) const override;
    std::string ReadName(int maskNumber) const override;

    const std::string& Path() const { return m_path; }

  private:
    std::string m_path;
};

// The names of a page-name file, read at the first lookup and then kept for
// this object's life: for a reader that holds the store mutex throughout (a
// search's visit of one dictionary), so that no write can come in between.
// Read only: WriteName writes nothing and gives false.
class CPageNameSnapshot final : public IPageNameFile {
  public:
    explicit CPageNameSnapshot(std::string path) : m_path(std::move(path)) {}

    bool WriteName(int, const char*) const override { return false; }
    std::string ReadName(int maskNumber) const override;
    // Whether ReadName(maskNumber) gives a name, without copying it.
    bool HasName(int maskNumber) const;

  private:
    const CProfileSection& Names() const;

    std::string m_path;
    mutable std::shared_ptr<const CProfileSection> m_names;
};
