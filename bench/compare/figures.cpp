/*
 * Turns the measuring processes' figures into the printed report. ReadSearchFigures parses the
 * lines a search process writes into SearchFigures, and Median and Percentile95 reduce clock and
 * processor times to one Figure each. PrintReport prints a pipe table with a column per side and a
 * ratio column for the first side against each other, then the command-line section, then the
 * targets. PrintTargets grades each target on the clock and in processor time apart, and counts
 * only hard failures.
 */
#include "bench/compare/figures.h"

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <functional>
#include <sstream>

namespace compare {

namespace {

// E.g. 42 gives "42", 123.4 "123", 12.34 "12.3", 1.234 "1.23" and 0.1234 "0.123"; NAN prints "-".
std::string Number(double value) {
    if (std::isnan(value)) return "-";
    char text[32];
    const double size = std::fabs(value);
    // Whole numbers (counts) as they are; others to three significant digits or so.
    const int decimals = value == std::floor(value) || size >= 100 ? 0
                         : size >= 10                              ? 1
                         : size >= 1                               ? 2
                                                                   : 3;
    std::snprintf(text, sizeof text, "%.*f", decimals, value);
    return text;
}

// "value" or "value (cpu)".
std::string Shown(const Figure& figure) {
    std::string text = Number(figure.value);
    if (!std::isnan(figure.cpu)) text += " (" + Number(figure.cpu) + ")";
    return text;
}

// A divisor that is zero, negative or NAN gives NAN, which is shown as "-".
double Ratio(double ours, double theirs) { return theirs > 0 ? ours / theirs : NAN; }

// A NAN on either side gives "-", neither pass nor fail; a miss is "not yet" for an aim and "FAIL"
// otherwise, and only "FAIL" counts in PrintTargets.
std::string Verdict(double figure, double bound, const Target& target) {
    if (std::isnan(figure) || std::isnan(bound)) return "-";
    const bool met = target.atLeast ? figure >= bound : figure <= bound;
    return met ? "pass" : target.aim ? "not yet" : "FAIL";
}

// A table row: its label, and how to take its Figure from any side's figures.
struct Row {
    std::string what;
    std::function<Figure(const SideFigures&)> figure;
};

Figure Plain(double value) { return {value, NAN}; }

// The order here is the table's order; the "all" rows appear only when the searches ran them.
std::vector<Row> Rows(bool withAll) {
    std::vector<Row> rows = {
        {"Pages indexed", [](const SideFigures& s) { return Plain(s.index.pages); }},
        {"Indexing, pages/s, whole path from the HTML file (per processor second)",
         [](const SideFigures& s) {
             return Figure{s.index.PagesPerSecond(), s.index.PagesPerCpuSecond()};
         }},
        {"Storage per page, B",
         [](const SideFigures& s) { return Plain(s.index.StoragePerPage()); }},
        {"Peak resident memory while indexing, MB",
         [](const SideFigures& s) { return Plain(s.index.peakResidentMb); }},
        {"Next page with these words, median ms",
         [](const SideFigures& s) { return MedianOf(s.search.next); }},
        {"Next page with these words, p95 ms",
         [](const SideFigures& s) { return Percentile95Of(s.search.next); }},
        {"A full circle that finds nothing, median ms",
         [](const SideFigures& s) { return MedianOf(s.search.circle); }},
        {"A full circle that finds nothing, p95 ms",
         [](const SideFigures& s) { return Percentile95Of(s.search.circle); }},
    };
    if (withAll) {
        rows.push_back({"Every matching page (\"all\"), median ms",
                        [](const SideFigures& s) { return MedianOf(s.search.all); }});
        rows.push_back({"Every matching page (\"all\"), p95 ms",
                        [](const SideFigures& s) { return Percentile95Of(s.search.all); }});
    }
    rows.push_back({"Peak resident memory of the searching process, MB",
                    [](const SideFigures& s) { return Plain(s.search.peakResidentMb); }});
    rows.push_back({"Search texts that found a page",
                    [](const SideFigures& s) { return Plain(s.search.textsFound); }});
    // The press counts are the number of timings recorded in each set.
    rows.push_back({"Presses that found a page",
                    [](const SideFigures& s) { return Plain(double(s.search.next.wall.size())); }});
    rows.push_back({"Presses that went round and found nothing", [](const SideFigures& s) {
                        return Plain(double(s.search.circle.wall.size()));
                    }});
    return rows;
}

}  // namespace

// An even count averages the middle two: {1, 4, 2, 3} sorts to {1, 2, 3, 4} and gives 2.5.
double Median(const std::vector<double>& values) {
    if (values.empty()) return NAN;
    std::vector<double> sorted = values;
    std::sort(sorted.begin(), sorted.end());
    const size_t half = sorted.size() / 2;
    return sorted.size() % 2 ? sorted[half] : (sorted[half - 1] + sorted[half]) / 2;
}

double Percentile95(const std::vector<double>& values) {
    if (values.empty()) return NAN;
    std::vector<double> sorted = values;
    std::sort(sorted.begin(), sorted.end());
    // The nearest rank.
    const size_t rank = static_cast<size_t>(std::ceil(0.95 * static_cast<double>(sorted.size())));
    // The clamp keeps the rank within 1 to size.
    return sorted[std::clamp<size_t>(rank, 1, sorted.size()) - 1];
}

Figure MedianOf(const Times& times) { return {Median(times.wall), Median(times.cpu)}; }
Figure Percentile95Of(const Times& times) {
    return {Percentile95(times.wall), Percentile95(times.cpu)};
}

// Each line is a key and up to two numbers; unknown keys are ignored, missing numbers read as 0,
// and timings add onto what figures already holds. Returns true when at least one next or circle
// timing was read.
bool ReadSearchFigures(const std::string& file, SearchFigures* figures) {
    std::ifstream in(file);
    std::string line;
    while (std::getline(in, line)) {
        std::istringstream fields(line);
        std::string key;
        double value = 0, cpu = 0;
        fields >> key >> value >> cpu;
        if (key == "next")
            figures->next.Add(value, cpu);
        else if (key == "circle")
            figures->circle.Add(value, cpu);
        else if (key == "all")
            figures->all.Add(value, cpu);
        else if (key == "texts_found")
            figures->textsFound = static_cast<int>(value);
        else if (key == "peak_resident_mb")
            figures->peakResidentMb = value;
    }
    return !figures->next.wall.empty() || !figures->circle.wall.empty();
}

int PrintReport(const std::string& heading, const std::vector<SideFigures>& sides,
                const CommandLineFigures* commandLine, const std::vector<Target>& targets,
                bool withAll) {
    std::printf("\n%s (times: on the clock, processor time in brackets)\n\n| Figure |",
                heading.c_str());
    for (const SideFigures& side : sides) std::printf(" %s |", side.name.c_str());
    for (size_t i = 1; i < sides.size(); ++i)
        std::printf(" %s / %s |", sides[0].name.c_str(), sides[i].name.c_str());
    std::printf("\n|---|");
    // One "---|" for each column after the label, 2 x sides - 1 of them: three sides give five.
    for (size_t i = 0; i + 1 < 2 * sides.size(); ++i) std::printf("---|");
    std::printf("\n");
    for (const Row& row : Rows(withAll)) {
        std::printf("| %s |", row.what.c_str());
        for (const SideFigures& side : sides) std::printf(" %s |", Shown(row.figure(side)).c_str());
        const Figure ours = row.figure(sides[0]);
        for (size_t i = 1; i < sides.size(); ++i) {
            const Figure theirs = row.figure(sides[i]);
            const Figure ratio{Ratio(ours.value, theirs.value), Ratio(ours.cpu, theirs.cpu)};
            // Shown as "x" then the ratio: ours at 2 ms against 4 ms gives "x0.500".
            std::printf(" %s |", std::isnan(ratio.value) ? "-" : ("x" + Shown(ratio)).c_str());
        }
        std::printf("\n");
    }
    if (commandLine) {
        // The empty store's median is subtracted from the store's, on the clock and in processor
        // time apart, to leave the work beyond starting the process.
        const Figure start = MedianOf(commandLine->emptyStart);
        const Figure whole = MedianOf(commandLine->next);
        std::printf(
            "\nCommand line, one `pathmere next WORDS` process per search (whole process):\n"
            "  on the store: median %s ms, p95 %s ms (%zu runs)\n"
            "  start of a process on an empty store: median %s ms (%zu runs)\n"
            "  on the store less the start: median %s ms\n"
            "  processes that exited above 1 (failed; their times counted): %d\n",
            Shown(whole).c_str(), Shown(Percentile95Of(commandLine->next)).c_str(),
            commandLine->next.wall.size(), Shown(start).c_str(),
            commandLine->emptyStart.wall.size(),
            Shown({whole.value - start.value, whole.cpu - start.cpu}).c_str(),
            commandLine->exitedAbove1);
    }
    return PrintTargets(targets);
}

// Returns the number of targets with "FAIL" in either column; a target failing in both counts
// once.
int PrintTargets(const std::vector<Target>& targets) {
    int failed = 0;
    std::printf("\nTargets (on the clock; in processor time):\n");
    for (const Target& target : targets) {
        const std::string clock = Verdict(target.figure.value, target.bound.value, target);
        const std::string cpu = Verdict(target.figure.cpu, target.bound.cpu, target);
        if (clock == "FAIL" || cpu == "FAIL") ++failed;
        std::printf("  %-7s %-7s %s: %s, %s %s\n", clock.c_str(), cpu.c_str(), target.what.c_str(),
                    Shown(target.figure).c_str(), target.atLeast ? "at least" : "at most",
                    Shown(target.bound).c_str());
    }
    return failed;
}

}  // namespace compare
