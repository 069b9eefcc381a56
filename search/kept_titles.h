// The page-title files the ranked list of this process has read, each kept
// with its titles folded for words, together with the file's stamp (which
// file, its length, modification and change times). A search uses a kept
// file only while its name still leads to a file in that same state: every
// write replaces the whole file by rename. Files are dropped, least recently
// used first, past a budget.
//
// Used under the store mutex; its own lock makes it safe from any thread.
#pragma once

#include <cstddef>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "platform/file_system.h"
#include "store/kept_by_name.h"
#include "store/page_titles.h"

// A title file's entries with each title folded for words (FoldForWords of
// the UTF-8 title; an ASCII title as it is).
struct FoldedTitles {
    std::vector<PageTitle> entries;
    std::vector<std::string> folded;  // by entry
};

class CKeptTitles {
  public:
    static constexpr size_t kDefaultBudget = size_t{2} << 20;

    explicit CKeptTitles(size_t budgetBytes = kDefaultBudget) : m_kept(budgetBytes) {}

    // The titles of the file at path, read unless kept from the same state
    // of it; none when it is missing, unreadable or damaged from the start.
    std::shared_ptr<const FoldedTitles> Find(const std::string& path);

  private:
    struct Kept {
        platform::FileStamp stamp;
        std::shared_ptr<const FoldedTitles> titles;
    };

    std::mutex m_lock;
    CKeptByName<Kept> m_kept;  // by path
};

// The kept title files of this process.
CKeptTitles& KeptTitles();

// text folded for words: 8-bit text (an address) or UTF-8 (a title), the
// fold made in *folded. ASCII folds to itself as far as words go, so it is
// given back as it is.
std::string_view FoldedForWords(const std::string& text, bool utf8, std::string* folded);
