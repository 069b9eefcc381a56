#include "bench/compare/figures.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <functional>
#include <sstream>

namespace compare {

namespace {

double Quantile(std::vector<double> values, double q) {
    if (values.empty()) return NAN;
    std::sort(values.begin(), values.end());
    // The nearest rank.
    const size_t rank = static_cast<size_t>(std::ceil(q * static_cast<double>(values.size())));
    return values[std::clamp<size_t>(rank, 1, values.size()) - 1];
}

std::string Number(double value) {
    if (std::isnan(value)) return "-";
    char text[32];
    const double size = std::fabs(value);
    const int decimals = size >= 100 ? 0 : size >= 10 ? 1 : size >= 1 ? 2 : 3;
    std::snprintf(text, sizeof text, "%.*f", decimals, value);
    return text;
}

struct Row {
    std::string what;
    std::function<double(const SideFigures&)> figure;
};

}  // namespace

double Median(std::vector<double> values) {
    if (values.empty()) return NAN;
    std::sort(values.begin(), values.end());
    const size_t half = values.size() / 2;
    return values.size() % 2 ? values[half] : (values[half - 1] + values[half]) / 2;
}

double Percentile95(std::vector<double> values) { return Quantile(std::move(values), 0.95); }

bool ReadSearchFigures(const std::string& file, SearchFigures* figures) {
    std::ifstream in(file);
    std::string line;
    while (std::getline(in, line)) {
        std::istringstream fields(line);
        std::string key;
        double value = 0;
        fields >> key >> value;
        if (key == "next")
            figures->next.push_back(value);
        else if (key == "circle")
            figures->circle.push_back(value);
        else if (key == "all")
            figures->all.push_back(value);
        else if (key == "texts_found")
            figures->textsFound = static_cast<int>(value);
        else if (key == "peak_resident_mb")
            figures->peakResidentMb = value;
    }
    return !figures->next.empty() || !figures->circle.empty();
}

int PrintReport(const std::string& heading, const std::vector<SideFigures>& sides,
                const CommandLineFigures* commandLine, const std::vector<Target>& targets,
                bool withAll) {
    std::vector<Row> rows = {
        {"Pages indexed", [](const SideFigures& s) { return s.index.pages; }},
        {"Indexing, pages/s (whole path from the HTML file)",
         [](const SideFigures& s) { return s.index.PagesPerSecond(); }},
        {"Storage per page, B", [](const SideFigures& s) { return s.index.StoragePerPage(); }},
        {"Peak resident memory while indexing, MB",
         [](const SideFigures& s) { return s.index.peakResidentMb; }},
        {"Next page with these words, median ms",
         [](const SideFigures& s) { return Median(s.search.next); }},
        {"Next page with these words, p95 ms",
         [](const SideFigures& s) { return Percentile95(s.search.next); }},
        {"A full circle that finds nothing, median ms",
         [](const SideFigures& s) { return Median(s.search.circle); }},
        {"A full circle that finds nothing, p95 ms",
         [](const SideFigures& s) { return Percentile95(s.search.circle); }},
    };
    if (withAll) {
        rows.push_back({"Every matching page (\"all\"), median ms",
                        [](const SideFigures& s) { return Median(s.search.all); }});
        rows.push_back({"Every matching page (\"all\"), p95 ms",
                        [](const SideFigures& s) { return Percentile95(s.search.all); }});
    }
    rows.push_back({"Peak resident memory of the searching process, MB",
                    [](const SideFigures& s) { return s.search.peakResidentMb; }});
    rows.push_back({"Search texts that found a page",
                    [](const SideFigures& s) { return double(s.search.textsFound); }});
    rows.push_back({"Presses that found a page",
                    [](const SideFigures& s) { return double(s.search.next.size()); }});
    rows.push_back({"Presses that went round and found nothing",
                    [](const SideFigures& s) { return double(s.search.circle.size()); }});

    std::printf("\n%s\n\n| Figure |", heading.c_str());
    for (const SideFigures& side : sides) std::printf(" %s |", side.name.c_str());
    for (size_t i = 1; i < sides.size(); ++i)
        std::printf(" %s / %s |", sides[0].name.c_str(), sides[i].name.c_str());
    std::printf("\n|---|");
    for (size_t i = 0; i + 1 < 2 * sides.size(); ++i) std::printf("---|");
    std::printf("\n");
    for (const Row& row : rows) {
        std::printf("| %s |", row.what.c_str());
        for (const SideFigures& side : sides)
            std::printf(" %s |", Number(row.figure(side)).c_str());
        const double ours = row.figure(sides[0]);
        for (size_t i = 1; i < sides.size(); ++i) {
            const double theirs = row.figure(sides[i]);
            std::printf(" %s |", theirs > 0 ? ("x" + Number(ours / theirs)).c_str() : "-");
        }
        std::printf("\n");
    }
    if (commandLine) {
        const double start = Median(commandLine->emptyStart);
        const double whole = Median(commandLine->next);
        std::printf(
            "\nCommand line, one `pathmere next WORDS` process per search (whole process):\n"
            "  on the store: median %s ms, p95 %s ms (%zu runs)\n"
            "  start of a process on an empty store: median %s ms (%zu runs)\n"
            "  on the store less the start: median %s ms\n",
            Number(whole).c_str(), Number(Percentile95(commandLine->next)).c_str(),
            commandLine->next.size(), Number(start).c_str(), commandLine->emptyStart.size(),
            Number(whole - start).c_str());
    }
    int failed = 0;
    std::printf("\nTargets:\n");
    for (const Target& target : targets) {
        const bool met = target.Met();
        if (!met && !target.aim) ++failed;
        std::printf("  %-4s %s: %s, %s %s\n",
                    met          ? "PASS"
                    : target.aim ? "aim"
                                 : "FAIL",
                    target.what.c_str(), Number(target.figure).c_str(),
                    target.atLeast ? "at least" : "at most", Number(target.bound).c_str());
    }
    return failed;
}

}  // namespace compare
