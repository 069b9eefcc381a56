// The measured searches, run inside one long-lived process per side: the
// module loaded once through its exports with a toolbar in a browser window
// (as the browser host runs it), or one open FTS5 database. Every search
// text is given as a user gives it: "Next Page with these words" pressed
// up to three times (a new text, then going on), and, unless left out,
// "all": every page that holds the words, once round the store.
//
// Each press is printed on standard output as "next MS CPU_MS" when it found
// a page or "circle MS CPU_MS" when it went round and found nothing (on the
// clock and this process's processor time), each "all" as
// "all MS CPU_MS PAGES", then "texts_found N" and "peak_resident_mb MB".
#pragma once

#include <cstddef>
#include <string>

namespace compare {

// What to search: the searches in queriesFile (the first limit of them, all
// when 0), with or without "all".
struct SearchRun {
    std::string queriesFile;
    bool withAll = true;
    size_t limit = 0;
};

// The searches through the module at modulePath (a long-lived host).
int RunModuleSearches(const std::string& modulePath, const SearchRun& run);

// The searches through the FTS5 database of the given layout ("defaults",
// "lean").
int RunFts5Searches(const std::string& layout, const std::string& database, const SearchRun& run);

// Adds the page files listed in listFile (one path a line) to the FTS5
// database, one transaction a page. Prints "pages N" and "skipped N".
int RunFts5Indexing(const std::string& layout, const std::string& database,
                    const std::string& listFile);

// Reads the page files listed in listFile as the indexing does, and keeps
// nothing: what the shared page reader alone costs. Prints "pages N" and
// "skipped N".
int RunPageReading(const std::string& listFile);

}  // namespace compare
