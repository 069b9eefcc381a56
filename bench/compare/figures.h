// The figures of one side of a run, how they are read from the measuring
// processes' output, and the table that sets the sides side by side with
// their ratios and the targets. Every time is kept twice: on the clock, as
// a user waits, and as processor time, which the load of a shared machine
// disturbs far less.
#pragma once

#include <cmath>
#include <string>
#include <vector>

namespace compare {

// Times of one kind of operation, in milliseconds.
struct Times {
    std::vector<double> wall;
    std::vector<double> cpu;
    void Add(double wallMs, double cpuMs) {
        wall.push_back(wallMs);
        cpu.push_back(cpuMs);
    }
};

struct SearchFigures {
    Times next;    // presses that found a page
    Times circle;  // presses that went round and found nothing
    Times all;     // each "all"
    int textsFound = 0;
    double peakResidentMb = 0;  // the searching process's, after its searches
};

struct IndexFigures {
    double pages = 0;
    double seconds = 0;         // whole processes, from the HTML files
    double cpuSeconds = 0;      // their processor time
    double peakResidentMb = 0;  // the largest of the indexing processes
    double storageBytes = 0;    // the files of the store afterwards
    double PagesPerSecond() const { return seconds > 0 ? pages / seconds : NAN; }
    double PagesPerCpuSecond() const { return cpuSeconds > 0 ? pages / cpuSeconds : NAN; }
    double StoragePerPage() const { return pages > 0 ? storageBytes / pages : NAN; }
};

struct SideFigures {
    std::string name;
    IndexFigures index;
    SearchFigures search;
};

// Command-line processes, whole.
struct CommandLineFigures {
    Times next;            // `pathmere next WORDS` on the store
    Times emptyStart;      // the same command on an empty store
    int exitedAbove1 = 0;  // processes that failed (counted in the times too)
};

double Median(const std::vector<double>& values);
double Percentile95(const std::vector<double>& values);

// Reads a searching process's output (searches.h); false when it holds no
// searches.
bool ReadSearchFigures(const std::string& file, SearchFigures* figures);

// A figure on the clock and, for times, in processor time (NAN otherwise).
struct Figure {
    double value = NAN;
    double cpu = NAN;
};
Figure MedianOf(const Times& times);
Figure Percentile95Of(const Times& times);

// One target: the figure, the bound, and whether it is a floor (at least)
// or a ceiling (at most). A time is judged on the clock and in processor time.
struct Target {
    std::string what;
    Figure figure;
    Figure bound;
    bool atLeast = false;
    bool aim = false;  // an aim, not a floor: shown, never failed
};

// Prints the sides (Pathmere first) figure by figure with Pathmere's ratio to
// each other side, then the command line's figures when given, then the
// targets. Returns the number of targets failed (on the clock or in
// processor time).
int PrintReport(const std::string& heading, const std::vector<SideFigures>& sides,
                const CommandLineFigures* commandLine, const std::vector<Target>& targets,
                bool withAll);

// Prints the targets with their verdicts; returns the number failed on the
// clock or in processor time.
int PrintTargets(const std::vector<Target>& targets);

}  // namespace compare
