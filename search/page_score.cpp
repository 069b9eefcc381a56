// The score of a page of the ranked list (see page_score.h, docs/ranking.md).
#include "search/page_score.h"

#include <algorithm>
#include <bit>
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

bool IsBreak(uint8_t b) {
    return b == '_' || b == '.' || b == ',' || b == '\'' || !letters::IsWordCharacter(b);
}

// The bytes of a word compared at most; the rest is left out.
constexpr size_t kLongestWord = 256;

// Calls visit(word) for each comparable word of text, in a buffer of its own.
template <class Visit>
void ForEachComparableWord(std::string_view text, Visit&& visit) {
    char word[kLongestWord];
    size_t length = 0;
    auto flush = [&] {
        if (length >= 2) {
            const size_t kept = length >= 4 && word[length - 1] == 's' ? length - 1 : length;
            visit(std::string_view(word, kept));
        }
        length = 0;
    };
    for (char c : text) {
        const auto b = static_cast<uint8_t>(c);
        if (IsBreak(b))
            flush();
        else if (length < sizeof word)
            word[length++] = static_cast<char>(letters::FoldCase(b));
    }
    flush();
}

constexpr uint64_t kHashBasis = 0xcbf29ce484222325u;  // FNV-1a
constexpr uint64_t kHashPrime = 0x100000001b3u;

// The two signature bits of a word of that hash: two stretches of six bits.
WordSignature SignatureOfHash(uint64_t hash) {
    return {uint64_t{1} << (hash >> 58), uint64_t{1} << ((hash >> 52) & 63)};
}

WordSignature SignatureOfWord(std::string_view word) {
    uint64_t hash = kHashBasis;
    for (char c : word) hash = (hash ^ static_cast<uint8_t>(c)) * kHashPrime;
    return SignatureOfHash(hash);
}

double Share(const WordMatch& match, size_t searchWords) {
    if (searchWords == 0) return 0;
    return static_cast<double>(std::popcount(match.found)) / static_cast<double>(searchWords);
}

// How much of the text the search covers when it covers all of it, else 0: a
// title that is only the search's words beats one that holds them among others.
double Focus(const WordMatch& match, size_t searchWords, double share) {
    if (share < 1 || match.words == 0) return 0;
    return std::min(1.0, static_cast<double>(searchWords) / static_cast<double>(match.words));
}

}  // namespace

std::vector<std::string> ComparableWords(std::string_view foldedText) {
    std::vector<std::string> words;
    ForEachComparableWord(foldedText, [&](std::string_view word) { words.emplace_back(word); });
    return words;
}

WordMatch MatchWords(std::string_view foldedText, const std::vector<std::string>& searchWords) {
    WordMatch match;
    const size_t scored = std::min(searchWords.size(), kScoredSearchWords);
    ForEachComparableWord(foldedText, [&](std::string_view word) {
        ++match.words;
        for (size_t i = 0; i < scored; ++i)
            if (word == searchWords[i]) match.found |= uint32_t{1} << i;
    });
    return match;
}

PageSignals SignalsOf(std::string_view foldedAddress, std::string_view foldedTitle,
                      const std::vector<std::string>& searchWords) {
    PageSignals signals;
    signals.title = MatchWords(foldedTitle, searchWords);
    MatchAddress(foldedAddress, searchWords, &signals);
    return signals;
}

AddressParts SplitAddress(std::string_view foldedAddress) {
    std::string_view rest = foldedAddress;
    if (const size_t scheme = rest.find("//"); scheme != std::string_view::npos)
        rest.remove_prefix(scheme + 2);
    // Two searches for one byte each: far quicker than one for either byte.
    rest = rest.substr(0, std::min(rest.find('?'), rest.find('#')));
    while (!rest.empty() && rest.back() == '/') rest.remove_suffix(1);
    const size_t slash = rest.rfind('/');
    AddressParts parts;
    parts.leaf = slash == std::string_view::npos ? rest : rest.substr(slash + 1);
    // The file's kind says nothing about what it holds.
    if (const size_t dot = parts.leaf.rfind('.'); dot != std::string_view::npos && dot > 0)
        parts.leaf = parts.leaf.substr(0, dot);
    if (slash != std::string_view::npos) parts.path = rest.substr(0, slash);
    return parts;
}

void MatchAddress(std::string_view foldedAddress, const std::vector<std::string>& searchWords,
                  PageSignals* signals) {
    const AddressParts parts = SplitAddress(foldedAddress);
    signals->leaf = MatchWords(parts.leaf, searchWords);
    signals->path = MatchWords(parts.path, searchWords);
}

WordSignature SignatureOf(std::string_view foldedText, uint32_t* words) {
    // ForEachComparableWord with each word hashed as it is read: the hash
    // before a word's last byte is the hash of the word without a final "s".
    WordSignature signature;
    uint32_t count = 0;
    uint64_t hash = kHashBasis, beforeLast = kHashBasis;
    size_t length = 0;
    uint8_t last = 0;
    auto flush = [&] {
        if (length >= 2) {
            const WordSignature bits =
                SignatureOfHash(length >= 4 && last == 's' ? beforeLast : hash);
            signature.low |= bits.low;
            signature.high |= bits.high;
            ++count;
        }
        length = 0;
        hash = beforeLast = kHashBasis;
    };
    for (char c : foldedText) {
        const auto b = static_cast<uint8_t>(c);
        if (IsBreak(b)) {
            flush();
        } else if (length < kLongestWord) {
            last = letters::FoldCase(b);
            beforeLast = hash;
            hash = (hash ^ last) * kHashPrime;
            ++length;
        }
    }
    flush();
    if (words) *words = count;
    return signature;
}

std::vector<WordSignature> SearchSignatures(const std::vector<std::string>& searchWords) {
    std::vector<WordSignature> signatures;
    const size_t scored = std::min(searchWords.size(), kScoredSearchWords);
    for (size_t i = 0; i < scored; ++i) signatures.push_back(SignatureOfWord(searchWords[i]));
    return signatures;
}

uint32_t WordsItMayHold(const WordSignature& text, const std::vector<WordSignature>& searchWords) {
    uint32_t words = 0;
    for (size_t i = 0; i < searchWords.size() && i < kScoredSearchWords; ++i)
        if ((text.low & searchWords[i].low) != 0 && (text.high & searchWords[i].high) != 0)
            words |= uint32_t{1} << i;
    return words;
}

double PageScore(size_t searchWords, const PageSignals& page) {
    const size_t n = std::min(searchWords, kScoredSearchWords);
    const double title = Share(page.title, n);
    const double leaf = Share(page.leaf, n);
    double score = kTitleShare * title + kTitleFocus * Focus(page.title, n, title) +
                   kLeafShare * leaf + kLeafFocus * Focus(page.leaf, n, leaf) +
                   kPathShare * Share(page.path, n);
    if (page.wordCount > kShortPage)
        score -= kLengthWeight * std::log10(page.wordCount / kShortPage);
    const double ageDays = static_cast<double>(std::max<int64_t>(page.ageSeconds, 0)) / 86400;
    score += kRecencyWeight * kRecencyDays / (kRecencyDays + ageDays);
    return score;
}
