// The browsing loop: a search opens a page, the browser captures that page
// again, the next press goes on. Measured through pathmere-host's native-
// messaging frames exactly as the extension sends them (a `toolbar` search,
// the `page` of the page it opened, `flush`, the next press), and on FTS5
// with defaults deleting and inserting that page's row in the same rounds.
//
// Each press is printed as "next MS CPU_MS" or "circle MS CPU_MS" (on the
// clock, as the sender waits for the answer, and the host's processor time
// over all its threads, or this process's for FTS5), each capture as
// "capture MS CPU_MS", then "texts_found N" and "peak_resident_mb MB" (the
// host's or this process's).
//
// A longer browse goes round the searches again until a number of presses is
// reached, and captures a number of pages spread over the presses: after
// each press the page it found, then pages of a list (the store's own pages,
// as a user reads on between searches) until the captures keep pace.
#pragma once

#include <cstddef>
#include <string>

namespace compare {

struct LoopRun {
    std::string queriesFile;
    size_t limit = 0;          // the first searches only (all when 0)
    bool capture = true;       // capture the found page between presses
    size_t presses = 0;        // go round the searches until this many (0: each once)
    size_t captures = 0;       // this many captures by the last press (0: the found pages only)
    std::string browsedPages;  // page files captured to keep pace, one a line
};

// Drives the pathmere-host program at hostPath (its module beside it).
int RunHostLoop(const std::string& hostPath, const LoopRun& run);

// The same rounds on the FTS5 database with defaults.
int RunFts5Loop(const std::string& database, const LoopRun& run);

}  // namespace compare
