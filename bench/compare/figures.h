// The figures of one side of a run, how they are read from the measuring
// processes' output, and the table that sets the sides side by side with
// their ratios and the targets.
#pragma once

#include <string>
#include <vector>

namespace compare {

// Times in milliseconds.
struct SearchFigures {
    std::vector<double> next;    // presses that found a page
    std::vector<double> circle;  // presses that went round and found nothing
    std::vector<double> all;     // each "all"
    int textsFound = 0;
    double peakResidentMb = 0;  // the searching process's, after its searches
};

struct IndexFigures {
    double pages = 0;
    double seconds = 0;         // whole processes, from the HTML files
    double peakResidentMb = 0;  // the largest of the indexing processes
    double storageBytes = 0;    // the files of the store afterwards
    double PagesPerSecond() const { return seconds > 0 ? pages / seconds : 0; }
    double StoragePerPage() const { return pages > 0 ? storageBytes / pages : 0; }
};

struct SideFigures {
    std::string name;
    IndexFigures index;
    SearchFigures search;
};

// Command-line processes, whole, in milliseconds.
struct CommandLineFigures {
    std::vector<double> next;        // `pathmere next WORDS` on the store
    std::vector<double> emptyStart;  // the same command on an empty store
};

double Median(std::vector<double> values);
double Percentile95(std::vector<double> values);

// Reads a searching process's output (searches.h); false when it holds no
// searches.
bool ReadSearchFigures(const std::string& file, SearchFigures* figures);

// One target: the figure, the bound, and whether it is a floor (at least)
// or a ceiling (at most).
struct Target {
    std::string what;
    double figure = 0;
    double bound = 0;
    bool atLeast = false;
    bool aim = false;  // an aim, not a floor: shown, not failed
    bool Met() const { return atLeast ? figure >= bound : figure <= bound; }
};

// Prints the sides (Pathmere first) figure by figure with Pathmere's ratio to
// each other side, then the command line's figures when given, then the
// targets with PASS or FAIL. Returns the number of failed targets.
int PrintReport(const std::string& heading, const std::vector<SideFigures>& sides,
                const CommandLineFigures* commandLine, const std::vector<Target>& targets,
                bool withAll);

}  // namespace compare
