// "find": the ranked list on the command line, through the built module and
// real processes: one line per page (rank, date, title, address, the address
// last), the filters, JSON, and the messages of wrong use.
#include <gtest/gtest.h>

#include <ctime>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "apps/pathmere/cli_sandbox.h"

namespace {

// Splits a line at every tab, so n tabs give n+1 fields: a line with no tab is one field, and a
// trailing tab adds an empty last field, as "a\tb\t" gives "a", "b" and "". No escape is undone,
// so an escaped tab inside a title stays within its field.
std::vector<std::string> Fields(const std::string& line) {
    std::vector<std::string> fields;
    size_t start = 0;
    for (size_t tab = line.find('\t'); tab != std::string::npos; tab = line.find('\t', start)) {
        fields.push_back(line.substr(start, tab - start));
        start = tab + 1;
    }
    fields.push_back(line.substr(start));
    return fields;
}

// Today's local date as YYYY-MM-DD, the form the lines and JSON give for a page's capture date and
// the form --since takes. The 16-byte buffer holds the 10 characters and the terminating null.
std::string Today() {
    const std::time_t now = std::time(nullptr);
    std::tm parts{};
    localtime_r(&now, &parts);
    char text[16];
    std::strftime(text, sizeof text, "%Y-%m-%d", &parts);
    return text;
}

// Captures a page from stdin, given as "-". A nonzero status fails the test and returns from this
// helper only, which is why callers wrap it in ASSERT_NO_FATAL_FAILURE.
void Capture(CliSandbox& box, const std::string& address, const std::string& html) {
    ASSERT_EQ(box.Run({"capture", address, "-"}, html).status, 0) << address;
}

// Three pages that each hold "vacuum full". The second address has a fragment that the listed
// address must drop, and the third title holds an em dash and a tab, which the output has to
// escape.
void CaptureDocs(CliSandbox& box) {
    Capture(box, "https://docs.example/maintenance.html",
            "<title>Routine Maintenance</title><body>run vacuum full at night</body>");
    Capture(box, "https://docs.example/sql-vacuum.html#parameters",
            "<title>VACUUM</title><body>vacuum full rewrites the table</body>");
    Capture(box, "https://blog.other.example/notes",
            "<title>Notes \xe2\x80\x94 on\tvacuum</title><body>vacuum full is slow</body>");
}

// The three captured pages all hold both words, so all three lines come back, and the VACUUM page
// is expected to rank first.
TEST(CliRankedFind, OneLinePerPageTheBestFirst) {
    CliSandbox box;
    ASSERT_NO_FATAL_FAILURE(CaptureDocs(box));
    const CliRun run = box.Run({"find", "vacuum", "full"});
    ASSERT_EQ(run.status, 0) << run.err;
    const std::vector<std::string> lines = run.OutLines();
    ASSERT_EQ(lines.size(), 3u);
    const std::vector<std::string> first = Fields(lines[0]);
    ASSERT_EQ(first.size(), 4u);
    // The first line's fields are rank, date, title and address, and the address shows no
    // "#parameters".
    EXPECT_EQ(first, (std::vector<std::string>{"1", Today(), "VACUUM",
                                               "https://docs.example/sql-vacuum.html"}));
    // A tab in a title is shown escaped: the address stays the last field.
    EXPECT_EQ(Fields(lines[2]).size() + Fields(lines[1]).size(), 8u);
    // --limit keeps only the best lines, so one line comes back here out of three matches.
    EXPECT_EQ(box.Run({"find", "vacuum", "--limit", "1"}).OutLines().size(), 1u);
}

TEST(CliRankedFind, FiltersBySiteAndDate) {
    CliSandbox box;
    ASSERT_NO_FATAL_FAILURE(CaptureDocs(box));
    const std::vector<std::string> site =
        box.Run({"find", "vacuum", "--site", "other.example"}).OutLines();
    ASSERT_EQ(site.size(), 1u);
    EXPECT_EQ(Fields(site[0]).back(), "https://blog.other.example/notes");
    // All three pages were captured today, so a --since of today keeps every one of them, while a
    // far later date keeps none: status 1 and no output at all.
    EXPECT_EQ(box.Run({"find", "vacuum", "--since", Today()}).OutLines().size(), 3u);
    const CliRun later = box.Run({"find", "vacuum", "--since", "2999-01-01"});
    EXPECT_EQ(later.status, 1);
    EXPECT_EQ(later.out, "");
}

TEST(CliRankedFind, JsonForScripts) {
    CliSandbox box;
    ASSERT_NO_FATAL_FAILURE(CaptureDocs(box));
    // "matched" counts every match, 3, even though --limit 2 cuts "results" to the two best;
    // scores must not rise down the list.
    const CliRun run = box.Run({"find", "vacuum", "full", "--json", "--limit", "2"});
    ASSERT_EQ(run.status, 0) << run.err;
    const nlohmann::json out = nlohmann::json::parse(run.out);
    EXPECT_EQ(out["matched"], 3);
    ASSERT_EQ(out["results"].size(), 2u);
    EXPECT_EQ(out["results"][0]["rank"], 1);
    EXPECT_EQ(out["results"][0]["title"], "VACUUM");
    EXPECT_EQ(out["results"][0]["address"], "https://docs.example/sql-vacuum.html");
    EXPECT_EQ(out["results"][0]["captured"], Today());
    EXPECT_GE(out["results"][0]["score"].get<double>(), out["results"][1]["score"].get<double>());
    // Nothing found is an empty list, status 1.
    const CliRun none = box.Run({"find", "paris", "--json"});
    EXPECT_EQ(none.status, 1);
    EXPECT_EQ(nlohmann::json::parse(none.out)["results"].size(), 0u);
}

// The body word "autovacuum_naptime" has to be found whole and by each part on either side of the
// underscore.
TEST(CliRankedFind, AWordJoinedByUnderscoresIsFoundByItsParts) {
    CliSandbox box;
    Capture(box, "https://docs.example/autovacuum.html",
            "<title>Automatic Vacuuming</title><body>set autovacuum_naptime to 1min</body>");
    for (const char* word : {"naptime", "autovacuum_naptime", "autovacuum"})
        EXPECT_EQ(box.Run({"find", word}).OutLines().size(), 1u) << word;
}

// Each case of wrong use must exit with status 2 and name the problem on stderr. The two --since
// cases cover text that is no date and a well-formed date naming a day its month lacks.
TEST(CliRankedFind, WrongUseIsStatusTwo) {
    CliSandbox box;
    struct Case {
        std::vector<std::string> args;
        const char* message;
    } cases[] = {
        {{"find"}, "give the words to search for"},
        {{"find", "a", "--limit", "0"}, "--limit"},
        {{"find", "word", "--since", "yesterday"}, "--since takes a date as YYYY-MM-DD"},
        {{"find", "word", "--since", "2026-02-30"}, "--since takes a date"},
        {{"find", "123"}, "holds no letters"},
    };
    for (const Case& c : cases) {
        const CliRun run = box.Run(c.args);
        EXPECT_EQ(run.status, 2) << c.args.back();
        EXPECT_NE(run.err.find(c.message), std::string::npos) << run.err;
    }
}

}  // namespace
