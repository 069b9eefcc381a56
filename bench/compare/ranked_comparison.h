// The ranked list against FTS5's bm25 order on the same stores: the
// known-item figures (success@1, success@5, mean reciprocal rank) of the
// ranked list, of store order ("all") and of FTS5, and the time to the first
// 20 pages beside FTS5's ranked query. Used by the run of the corpus once,
// and alone on a work folder kept from one (`known-items --work DIR`).
#pragma once

#include <filesystem>
#include <string>

namespace compare {

// self: this program; pathmereFolder holds the module and its store,
// database the FTS5 table with defaults, queries the drawn searches.
// Prints the table and the targets; returns the number of targets failed,
// or -1 when a measuring process failed.
int CompareRanked(const std::string& self, const std::filesystem::path& work,
                  const std::filesystem::path& pathmereFolder,
                  const std::filesystem::path& database, const std::filesystem::path& queries);

}  // namespace compare
