// The known-item searches: a person looking again for a documentation page
// they read before, typing what they remember of it (not its title), with
// the page or pages that answer it. The ranked list, store order ("all") and
// FTS5's bm25 order are each given the same searches over the same corpus;
// a search succeeds at k when an answer is among the first k pages, and its
// reciprocal rank is 1 / the rank of the first answer (0 when none comes).
#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace compare {

struct KnownItem {
    std::string text;                  // as typed
    std::vector<std::string> answers;  // ends of the answering pages' addresses
};

const std::vector<KnownItem>& KnownItems();

// The rank (from 1) of the first address of ranked that ends with one of
// item's answers, or 0 when none does. A page of a large run's copy of the
// corpus counts under its folder's own address (CorpusAddressOf), so any copy
// of the answering page is a hit.
size_t FirstAnswerRank(const KnownItem& item, const std::vector<std::string>& ranked);

// An address or path that names a page of a large run's copy of the corpus
// (".../copies/N/I/rest", I the corpus folder's index in CorpusFolders()) as
// the path of the page in that folder ("<folder I>/rest"); any other as it
// is.
std::string CorpusAddressOf(const std::string& address);

// success@1, success@5 and mean reciprocal rank of the ranks of the known
// items (0: not found), as fractions.
struct KnownItemFigures {
    double successAt1 = 0;
    double successAt5 = 0;
    double meanReciprocalRank = 0;
    size_t searches = 0;
};
KnownItemFigures FiguresOfRanks(const std::vector<size_t>& ranks);

}  // namespace compare
