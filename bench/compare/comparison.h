// The two measuring runs. Each builds its stores in a work folder of its
// own, with a private runtime folder, registry and search state (so other
// programs of the user neither wait for nor see them), measures every
// figure in separate processes, prints the table and removes the folder.
#pragma once

#include <cstddef>
#include <string>

namespace compare {

struct RunOptions {
    std::string buildFolder;  // where libpathmere.so and pathmere are
    std::string workFolder;   // "": a new folder in the temporary folder
    bool keep = false;        // keep the work folder
    long largePages = 100000;
    size_t searches = 200;  // the first searches of the drawn set
    std::string self;       // this program, for its measuring processes
    size_t presses = 0;     // browse: presses of the browsing loop (0: each search once)
    size_t captures = 0;    // browse: captures spread over them (with presses)
};

// The corpus once: indexing, storage, searches in long-lived processes and
// command-line processes, Pathmere against FTS5 with defaults and lean.
// Returns the number of failed targets (or -1 when it could not run).
int RunComparison(const RunOptions& options);

// The corpus imported again under other addresses up to largePages pages,
// then indexing rate and searches measured there.
int RunLargeComparison(const RunOptions& options);

// The ranked list alone on the work folder a run kept (options.workFolder):
// its module is replaced by the build folder's, its store and FTS5 table
// are used as they are.
int RunKnownItems(const RunOptions& options);

// The browsing loop, the cold process and the host's memory
// (bench/compare/browsing_comparison.h) on the work folder a run kept, with
// the build folder's module, over the first options.searches searches.
int RunBrowsing(const RunOptions& options);

}  // namespace compare
