// The check of a group's pages against its page-name file and words record
// (see group_trust.h).
#include "store/group_trust.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <optional>
#include <set>
#include <string_view>
#include <utility>
#include <vector>

#include "dictionary/dictionary.h"
#include "platform/atomic_file.h"
#include "services/text_hash.h"
#include "store/address_words.h"
#include "store/page_key_probe.h"
#include "store/page_name_file.h"
#include "store/page_name_sums.h"

namespace {

// A page-name file holds at most one name per number, each at most this long.
constexpr size_t kLongestNameFile = CDictionaryMaskTable::kCapacity * (kPageNameMaxLength + 8) + 64;
// How far the probe of a name's key may have walked to the page's key: only
// pages of the same bucket whose keys hash alike push it on, one key each.
constexpr int kLongestProbe = 1024;
constexpr std::string_view kSectionLine = "[main]";

std::string Quoted(std::string_view line) {
    constexpr size_t kShown = 60;
    std::string shown(line.substr(0, kShown));
    for (char& c : shown)
        if (static_cast<unsigned char>(c) < 0x20) c = '?';
    return "\"" + shown + (line.size() > kShown ? "...\"" : "\"");
}

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r'; }

// The mask number of a line "<number>=<name>" as the writer writes it: a
// number of the table's range without leading zeros, a name that is not
// empty, has no blank at either end and no zero byte. -1 for any other line.
int NameLine(std::string_view line, std::string_view* name) {
    const size_t eq = line.find('=');
    if (eq == std::string_view::npos || eq == 0) return -1;
    const std::string_view digits = line.substr(0, eq);
    if (digits.size() > 1 && digits[0] == '0') return -1;
    int number = -1;
    const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), number);
    if (error != std::errc() || end != digits.data() + digits.size() || number < 0 ||
        number >= CDictionaryMaskTable::kCapacity)
        return -1;
    *name = line.substr(eq + 1);
    // An address is written up to its end: it holds no zero byte.
    if (name->empty() || IsBlank(name->front()) || IsBlank(name->back()) ||
        name->find('\0') != std::string_view::npos)
        return -1;
    return number;
}

// Whether key is where the probe of the name's own key can have led.
bool NameLeadsToKey(const std::string& name, uint32_t key) {
    uint32_t probe = PageKeyHash(name.c_str());
    for (int step = 0; step < kLongestProbe; ++step, probe = NextProbeKey(probe))
        if (probe == key) return true;
    return false;
}

// The names, line by line, as (mask number, name); what the writer never
// writes goes to *problems.
using NameLines = std::vector<std::pair<int, std::string>>;
NameLines ReadNames(const std::string& text, std::vector<std::string>* problems) {
    NameLines names;
    std::set<int> seen;
    std::string_view rest(text);
    bool inSection = false;
    for (int lineNumber = 1; !rest.empty(); ++lineNumber) {
        const size_t nl = rest.find('\n');
        if (nl == std::string_view::npos) {
            problems->push_back("ends inside line " + std::to_string(lineNumber) + " " +
                                Quoted(rest));
            break;
        }
        const std::string_view line = rest.substr(0, nl);
        rest.remove_prefix(nl + 1);
        std::string_view name;
        const int number = inSection ? NameLine(line, &name) : -1;
        if (!inSection && line == kSectionLine) {
            inSection = true;
            continue;
        }
        if (number < 0) {
            problems->push_back("line " + std::to_string(lineNumber) + " " + Quoted(line) +
                                " is not a page's name");
            continue;
        }
        if (!seen.insert(number).second)
            problems->push_back("page " + std::to_string(number) + " is named twice");
        names.emplace_back(number, std::string(name));
    }
    if (!text.empty() && !inSection) problems->push_back("has no [main] line");
    return names;
}

}  // namespace

namespace {

// How a name fits the page of a key.
enum class NameFit {
    kOther,        // the name is not the page's
    kOwn,          // the name is the page's, and its words find the page
    kOwnWordless,  // the name leads to the page, and no word finds the page
    kOwnUnfound,   // the name is the page's, but a word of it does not find the page
};

// Whether name is the page's of key (mask number) in dictionary. A name
// leads to the key when the probe of its own key can have walked there; its
// words then tell whether it is the page's (the key hash is weak: changing
// the last letters of a name moves its key by little, so the walk alone
// proves nothing). A name whose key is the page's own and whose words do not
// find the page is the page's: the words record lost what its writer wrote.
// *missing is the word that does not find the page.
NameFit FitOfName(const CDictionary& dictionary, bool wordsRead, int number, uint32_t key,
                  const std::string& name, std::string* missing) {
    if (!NameLeadsToKey(name, key)) return NameFit::kOther;
    if (!wordsRead || g_addressWords == nullptr) return NameFit::kOwn;
    std::vector<std::string> words;
    g_addressWords(name, &words);
    const PageMask page = PageMask::Single(number);
    const auto lost = std::find_if(words.begin(), words.end(), [&](const std::string& word) {
        return !dictionary.FindWord(page, word.data(), static_cast<int>(word.size())).Any();
    });
    if (lost == words.end()) return NameFit::kOwn;
    // A page found by no word at all is one whose forgetting was cut short
    // (its words are written before the table), not a loss.
    std::string first;
    if (!CDictionaryWordIterator().Start(dictionary, page, first).Any())
        return NameFit::kOwnWordless;
    *missing = *lost;
    return PageKeyHash(name.c_str()) == key ? NameFit::kOwnUnfound : NameFit::kOther;
}

}  // namespace

GroupTrust TrustGroup(const CDictionary& dictionary, bool wordsRead,
                      const std::string& pageNameFile, bool* unreadable) {
    GroupTrust trust;
    *unreadable = false;
    std::string text;
    const int error = ReadWholeFile(pageNameFile, &text, kLongestNameFile);
    if (error != 0 && error != ENOENT) {
        if (error == EFBIG) {
            trust.fileProblems.push_back("is longer than any page-name file");
        } else {
            *unreadable = true;
            return trust;
        }
        text.clear();
    }
    NameLines names = ReadNames(text, &trust.fileProblems);
    // Names written with their sums must be as written, whatever else says
    // they fit; names without (an older store) are judged as before.
    PageNameSums sums;
    if (!ReadNameSums(pageNameFile, &sums)) sums = PageNameSums{.complete = false, .sums = {}};
    // Whether name is the page's; when it is, the page keeps it.
    auto fitsAsIs = [&](int number, uint32_t key, const std::string& name) {
        std::string missing;
        const NameFit fit = FitOfName(dictionary, wordsRead, number, key, name, &missing);
        if (fit == NameFit::kOther) return false;
        trust.trustedNames.emplace_back(number, name);
        if (fit == NameFit::kOwnWordless) trust.wordless.push_back(number);
        if (fit == NameFit::kOwnUnfound)
            trust.unfound.push_back(
                {number, name, "is not found by the word \"" + missing + "\" of its address"});
        return true;
    };
    // The same for a name as written: one with a bit flipped is mended.
    auto fits = [&](int number, uint32_t key, const std::string& name) {
        if (sums.Judge(number, name) != PageNameSums::Verdict::kNotAsWritten)
            return fitsAsIs(number, key, name);
        const std::optional<std::string> mended = sums.Mend(number, name);
        if (!mended || !fitsAsIs(number, key, *mended)) return false;
        trust.fileProblems.push_back("the address of page " + std::to_string(number) +
                                     " has a flipped bit: " + Quoted(name));
        return true;
    };
    std::vector<GroupTrust::Page> unnamed;
    for (const auto& entry : dictionary.masks.entries) {
        const int number = entry->maskNumber;
        const auto named = std::find_if(names.begin(), names.end(), [number](const auto& line) {
            return line.first == number;
        });
        if (named == names.end()) {
            unnamed.push_back({number, "", "has no address"});
        } else if (fits(number, entry->pageKey, named->second)) {
            names.erase(named);
        } else {
            // Left for the page it may belong to.
            unnamed.push_back({number, named->second, "has an address that is not its own"});
        }
    }
    // A name under another number than its page's (a digit changed) is the
    // page's own when it fits there: the file is mended, not the page lost.
    for (GroupTrust::Page& page : unnamed) {
        const uint32_t key = dictionary.masks.FindByNumber(page.maskNumber)->pageKey;
        const auto own = std::find_if(names.begin(), names.end(), [&](const auto& item) {
            return fits(page.maskNumber, key, item.second);
        });
        if (own == names.end()) {
            trust.untrusted.push_back(std::move(page));
            continue;
        }
        if (own->first != page.maskNumber)
            trust.fileProblems.push_back("page " + std::to_string(page.maskNumber) +
                                         " is named under number " + std::to_string(own->first));
        names.erase(own);
    }
    std::sort(trust.trustedNames.begin(), trust.trustedNames.end());
    // Names left of numbers no page holds now are no damage: a forgotten or
    // expired page leaves its name until its number is given again. But one
    // that is not as written is.
    for (const auto& [number, name] : names)
        if (sums.Judge(number, name) == PageNameSums::Verdict::kNotAsWritten)
            trust.fileProblems.push_back("the name under number " + std::to_string(number) +
                                         " is not as written");
    return trust;
}

std::string PagesRecordFault(const CDictionary& dictionary, size_t bytesLeft) {
    if (bytesLeft > 0) return std::to_string(bytesLeft) + " bytes follow its table";
    std::set<int> numbers;
    std::set<uint32_t> keys;
    for (const auto& entry : dictionary.masks.entries) {
        if (!numbers.insert(entry->maskNumber).second)
            return "two pages have the number " + std::to_string(entry->maskNumber);
        if (!keys.insert(entry->pageKey).second)
            return "two pages have the key " + std::to_string(entry->pageKey);
    }
    return std::string();
}

std::string WordsRecordFault(const CDictionary& dictionary, size_t bytesLeft) {
    if (bytesLeft > 0) return std::to_string(bytesLeft) + " bytes follow its last letter array";
    const int count = dictionary.ArrayCount();
    std::vector<bool> claimed(static_cast<size_t>(count), false);
    for (int i = 0; i < count; ++i) {
        const CDictionaryLetterArray& array = dictionary.Array(i);
        const CDictionaryLetter* slots = array.FilledSlots();
        for (int k = 0, n = array.FilledCount(); k < n; ++k)
            if (slots[k].child >= 0 && slots[k].child < count)
                claimed[static_cast<size_t>(slots[k].child)] = true;
    }
    int dead = 0;
    for (int i = 1; i < count; ++i) dead += claimed[static_cast<size_t>(i)] ? 0 : 1;
    if (dead > 0) return std::to_string(dead) + " letter arrays are no slot's child";
    return std::string();
}

std::string PageNameFileText(const std::vector<std::pair<int, std::string>>& names) {
    if (names.empty()) return std::string();
    std::string text(kSectionLine);
    text += '\n';
    for (const auto& [number, name] : names) text += std::to_string(number) + "=" + name + "\n";
    return text;
}
