// The browsing loop and the cold process against FTS5 on the same stores:
// pathmere-host driven through its frames with the found page captured
// between presses (and without), FTS5 with defaults deleting and inserting
// that page's row in the same rounds (and without); then fresh `pathmere
// next` processes for words on no page and for common words (processor
// time, and instructions under callgrind when valgrind is installed), and
// the host's peak memory. Used alone on a work folder kept from a run
// (`browse --work DIR`).
#pragma once

#include <cstddef>
#include <filesystem>
#include <string>

namespace compare {

// How long the loop runs: the first limit searches (all when 0), or round
// them until presses presses with captures captures spread over them (both 0:
// each search once, the found page captured after each press).
struct BrowseLength {
    size_t limit = 0;
    size_t presses = 0;
    size_t captures = 0;
};

// self: this program; pathmereFolder holds the module, pathmere,
// pathmere-host and the store; database the FTS5 table with defaults;
// queries the drawn searches.
// Prints the tables and the targets; returns the number of targets failed
// (on the clock or in processor time), or -1 when a measuring process failed.
int CompareBrowsing(const std::string& self, const std::filesystem::path& work,
                    const std::filesystem::path& pathmereFolder,
                    const std::filesystem::path& database, const std::filesystem::path& queries,
                    const BrowseLength& length);

}  // namespace compare
