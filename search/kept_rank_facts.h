// What the ranked list keeps of one group across searches, so that most of a
// search's pages are scored from memory and only those that may still enter
// the list have their addresses read: for each mask number, the page's kept
// title (UTF-8, as the browser gave it) with its capture time, word count and
// page key, and the signatures (search/page_score.h) of the words of its
// title and of the two parts of its address. Built from the group's title
// file and page-name file, and used only while both are still in the state
// they were read in (which file, its length, modification and change times):
// every write replaces a whole file by rename. Groups are dropped, least
// recently used first, past a budget.
//
// Used under the store mutex; its own lock makes it safe from any thread.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "platform/file_system.h"
#include "search/page_score.h"
#include "store/kept_by_name.h"

// What is known of one mask number of a group.
struct RankFacts {
    WordSignature title;   // of the title's words
    WordSignature leaf;    // of the address's last part
    WordSignature path;    // of the rest of the address
    int64_t captured = 0;  // from the title file
    uint32_t pageKey = 0;  // the page the title file's entry names
    uint32_t wordCount = 0;
    uint32_t titleAt = 0;  // in GroupRankFacts::titles
    uint16_t titleLength = 0;
    uint8_t leafWords = 0;  // comparable words of the last part (at most 255)
    bool hasTitle = false;  // the title file has an entry for the number
    bool hasName = false;   // the page-name file gives an address for it
};

struct GroupRankFacts {
    std::vector<RankFacts> byNumber;  // one per mask number
    std::string titles;               // the kept titles one after another

    std::string_view TitleOf(const RankFacts& facts) const {
        return std::string_view(titles).substr(facts.titleAt, facts.titleLength);
    }
};

class CKeptRankFacts {
  public:
    // Enough for every group of a store of about 100,000 pages (about 140
    // bytes a page with its title).
    static constexpr size_t kDefaultBudget = size_t{16} << 20;

    explicit CKeptRankFacts(size_t budgetBytes = kDefaultBudget) : m_kept(budgetBytes) {}

    // The facts of the group of the page-name file at nameFile (its title
    // file beside it), read unless kept from the same state of both files. A
    // missing, unreadable or damaged file gives no titles or no names.
    std::shared_ptr<const GroupRankFacts> Find(const std::string& nameFile);

  private:
    struct Kept {
        platform::FileStamp names;
        platform::FileStamp titles;
        std::shared_ptr<const GroupRankFacts> facts;
    };

    std::mutex m_lock;
    CKeptByName<Kept> m_kept;  // by page-name file
};

// The kept facts of this process.
CKeptRankFacts& KeptRankFacts();

// text folded for words: 8-bit text (an address) or UTF-8 (a title), the
// fold made in *folded. ASCII folds to itself as far as words go, so it is
// given back as it is.
std::string_view FoldedForWords(std::string_view text, bool utf8, std::string* folded);
