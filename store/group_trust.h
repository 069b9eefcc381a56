// What the store itself can prove about the pages of one group (a dictionary
// and its page-name file): every page in the table has its name, the name is
// the page's own (its key is where the probe of the name's key leads, and
// the words of that address find the page in the words record), and the
// page-name file holds only lines its writer writes. A name that the probe
// leads to the page but whose words do not find it is the page's only when
// its key hash is the page's key itself; then the words record is at fault.
// A name must also match its sum when the page-name file has a sums file
// (store/page_name_sums.h); one flipped bit is mended. The file is read raw,
// so that a line the reader would skip still counts. Names of numbers that
// no page holds are left by forgotten and expired pages: no damage.
#pragma once

#include <string>
#include <utility>
#include <vector>

class CDictionary;

struct GroupTrust {
    // A page of the table whose name cannot be trusted: no name, another
    // page's, or one whose words do not find it.
    struct Page {
        int maskNumber = 0;
        std::string name;  // as the file has it ("" for none)
        std::string why;
    };
    std::vector<Page> untrusted;
    // Pages named rightly (the name's key hash is the page's key) that the
    // words of their own address do not find: the words record has lost some
    // of what its writer wrote.
    std::vector<Page> unfound;
    // Pages found by no word at all: a forgetting cut short between its two
    // writes leaves such a page (no damage, unless the words record is not
    // as written either: WordsRecordFault).
    std::vector<int> wordless;
    // What the page-name file holds that its writer never writes.
    std::vector<std::string> fileProblems;

    // The names of pages that can be trusted, by mask number, for a
    // page-name file written anew.
    std::vector<std::pair<int, std::string>> trustedNames;

    bool Sound() const { return untrusted.empty() && unfound.empty() && fileProblems.empty(); }
};

// Checks the group whose dictionary holds its pages record and (when
// wordsRead) its words record, against the page-name file at pageNameFile.
// An unreadable page-name file (other than missing) sets *unreadable and
// judges nothing.
GroupTrust TrustGroup(const CDictionary& dictionary, bool wordsRead,
                      const std::string& pageNameFile, bool* unreadable);

// Whether a pages record read into dictionary, with bytesLeft bytes of the
// record after its table, is as its writer leaves one: nothing after the
// table (a zeroed count reads as an empty table), and every page under a key
// and a number of its own. "" when it is, else what is wrong.
std::string PagesRecordFault(const CDictionary& dictionary, size_t bytesLeft);

// Whether a words record read whole into dictionary, with bytesLeft bytes of
// the record after its last array, is as its writer leaves one: nothing after
// the last array, and every array but the root the child of a slot (the
// writer keeps every slot that has a child, so it leaves no array without
// one). "" when it is, else what is wrong.
std::string WordsRecordFault(const CDictionary& dictionary, size_t bytesLeft);

// The page-name file's bytes as its writer writes them for names.
std::string PageNameFileText(const std::vector<std::pair<int, std::string>>& names);
