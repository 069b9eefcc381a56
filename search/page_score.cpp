// The score of a page of the ranked list (see page_score.h, docs/ranking.md).
#include "search/page_score.h"

#include <algorithm>
#include <cmath>

#include "dictionary/letter_table.h"

namespace {

// The weights of the signals (docs/ranking.md).
constexpr double kTitleShare = 4.0;     // the share of the search's words in the title
constexpr double kTitleFocus = 3.0;     // all in the title, by how much of it they are
constexpr double kLeafShare = 3.0;      // the share in the address's last part
constexpr double kLeafFocus = 1.5;      // all in the last part, by how much of it they are
constexpr double kPathShare = 1.0;      // the share in the rest of the address
constexpr double kLengthWeight = 0.6;   // per tenfold words beyond kShortPage
constexpr double kShortPage = 100;      // distinct words that cost nothing
constexpr double kRecencyWeight = 0.5;  // a page captured now against one long ago
constexpr double kRecencyDays = 30;     // the age at which recency is half

bool IsBreak(uint8_t b) { return b == '_' || b == '.' || !letters::IsWordCharacter(b); }

void AddWord(std::string word, std::vector<std::string>* words) {
    if (word.size() < 2) return;
    if (word.size() >= 4 && word.back() == 's') word.pop_back();
    words->push_back(std::move(word));
}

// The share of searchWords found in words.
double ShareIn(const std::vector<std::string>& searchWords, const std::vector<std::string>& words) {
    if (searchWords.empty()) return 0;
    size_t found = 0;
    for (const std::string& word : searchWords)
        if (std::find(words.begin(), words.end(), word) != words.end()) ++found;
    return static_cast<double>(found) / static_cast<double>(searchWords.size());
}

// How much of words the search covers when it covers it all, else 0: a title
// that is only the search's words beats one that holds them among others.
double Focus(const std::vector<std::string>& searchWords, const std::vector<std::string>& words,
             double share) {
    if (share < 1 || words.empty()) return 0;
    return std::min(1.0,
                    static_cast<double>(searchWords.size()) / static_cast<double>(words.size()));
}

}  // namespace

std::vector<std::string> ComparableWords(std::string_view foldedText) {
    std::vector<std::string> words;
    std::string word;
    for (char c : foldedText) {
        const auto b = static_cast<uint8_t>(c);
        if (IsBreak(b) || b == ',' || b == '\'') {
            AddWord(std::move(word), &words);
            word.clear();
        } else {
            word.push_back(static_cast<char>(letters::FoldCase(b)));
        }
    }
    AddWord(std::move(word), &words);
    return words;
}

double PageScore(const std::vector<std::string>& searchWords, const PageSignals& page) {
    const double title = ShareIn(searchWords, page.titleWords);
    const double leaf = ShareIn(searchWords, page.leafWords);
    const double path = ShareIn(searchWords, page.pathWords);
    double score = kTitleShare * title + kTitleFocus * Focus(searchWords, page.titleWords, title) +
                   kLeafShare * leaf + kLeafFocus * Focus(searchWords, page.leafWords, leaf) +
                   kPathShare * path;
    if (page.wordCount > kShortPage)
        score -= kLengthWeight * std::log10(page.wordCount / kShortPage);
    const double ageDays = static_cast<double>(std::max<int64_t>(page.ageSeconds, 0)) / 86400;
    score += kRecencyWeight * kRecencyDays / (kRecencyDays + ageDays);
    return score;
}

PageSignals SignalsOf(std::string_view foldedAddress, std::string_view foldedTitle) {
    PageSignals signals;
    signals.titleWords = ComparableWords(foldedTitle);
    std::string_view rest = foldedAddress;
    if (const size_t scheme = rest.find("//"); scheme != std::string_view::npos)
        rest.remove_prefix(scheme + 2);
    rest = rest.substr(0, rest.find_first_of("?#"));
    while (!rest.empty() && rest.back() == '/') rest.remove_suffix(1);
    const size_t slash = rest.rfind('/');
    std::string_view leaf = slash == std::string_view::npos ? rest : rest.substr(slash + 1);
    // The file's kind says nothing about what it holds.
    if (const size_t dot = leaf.rfind('.'); dot != std::string_view::npos && dot > 0)
        leaf = leaf.substr(0, dot);
    signals.leafWords = ComparableWords(leaf);
    signals.pathWords = ComparableWords(slash == std::string_view::npos ? std::string_view()
                                                                        : rest.substr(0, slash));
    return signals;
}
