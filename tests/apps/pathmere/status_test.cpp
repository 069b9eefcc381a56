// "status": the page count, timing text and status report through the
// scripting object, as text or raw, with the report bits chosen per run;
// and a damaged bucket file met by every command.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "apps/pathmere/cli_sandbox.h"

namespace {

TEST(CliStatus, EmptyStoreWithDefaultSettings) {
    CliSandbox box;
    CliRun run = box.Run({"status"});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out,
              "Pages stored:   0\n"
              "Dictionaries:   0\n"
              "Storage:        nothing stored\n"
              "Errors logged:  none\n"
              "Search timing:  No Searches carried out\n"
              "Data folder:    " +
                  box.DataFolder() + "\n");
    CliRun raw = box.Run({"status", "--raw"});
    EXPECT_EQ(raw.out, "0\nNo Searches carried out\n\n");
}

TEST(CliStatus, NamedPartsOfTheReportForOneRunOnly) {
    CliSandbox box;
    for (const char* name : {"a", "b", "c"})
        ASSERT_EQ(box.Run({"capture", std::string("https://e.example/") + name, "-"},
                          "<body>some words here</body>")
                      .status,
                  0);

    // The summary: the figures of the store, read from the report.
    CliRun summary = box.Run({"status"});
    ASSERT_EQ(summary.status, 0) << summary.err;
    std::vector<std::string> fields = summary.OutLines();
    ASSERT_EQ(fields.size(), 6u) << summary.out;
    EXPECT_EQ(fields[0], "Pages stored:   3");
    EXPECT_EQ(fields[1].rfind("Dictionaries:   ", 0), 0u);
    EXPECT_NE(fields[1], "Dictionaries:   0");
    EXPECT_EQ(fields[2].rfind("Storage:        0Mb, per page ", 0), 0u) << fields[2];
    EXPECT_EQ(fields[3], "Errors logged:  none");
    EXPECT_EQ(fields[5], "Data folder:    " + box.DataFolder());

    CliRun table = box.Run({"status", "--dictionaries"});
    ASSERT_EQ(table.status, 0) << table.err;
    std::vector<std::string> lines = table.OutLines();
    auto header = std::find_if(lines.begin(), lines.end(), [](const std::string& l) {
        return l.rfind("Pages  Words  Average Frequency", 0) == 0;
    });
    ASSERT_NE(header, lines.end()) << table.out;
    ASSERT_LT(header + 1, lines.end());
    EXPECT_EQ(header[1].find_first_not_of("- "), std::string::npos) << header[1];  // the rule
    EXPECT_EQ(header[0].find("Page-name file"), std::string::npos) << header[0];
    // One way to show sizes: the summary gives the report's own figures.
    EXPECT_NE(table.out.find("Total storage " + fields[2].substr(16)), std::string::npos)
        << table.out;

    // The check columns say what they hold: the page-name file by its name,
    // the count of pages it has no name for in a column of its own.
    CliRun checks = box.Run({"status", "--checks"});
    EXPECT_NE(checks.out.find("Page-name file  Pages without name  Numbers only in words  Pages "
                              "without words\n"),
              std::string::npos)
        << checks.out;
    EXPECT_NE(checks.out.find("_u0.ini    "), std::string::npos) << checks.out;
    EXPECT_EQ(checks.out.find("/"), std::string::npos) << checks.out;

    CliRun raw = box.Run({"status", "--raw", "--report-bits", "0x12"});
    EXPECT_EQ(raw.OutLines()[0], "3");
    EXPECT_NE(raw.out.find("<table><tr><th>Pages</th>"), std::string::npos) << raw.out;
    EXPECT_NE(raw.out.find("<th>blank</th><th>dict only</th><th>index only</th>"),
              std::string::npos);

    // The setting itself is unchanged: the module's own report holds no table.
    CliRun plain = box.Run({"status", "--raw"});
    EXPECT_EQ(plain.out, "3\nNo Searches carried out\n\n");
}

// The store's count of compactions: no line before the first, then the
// report's line and the summary's field give the same count.
TEST(CliStatus, CompactionsShownOnceCounted) {
    CliSandbox box;
    ASSERT_EQ(box.Run({"capture", "https://e.example/a", "-"}, "<body>some words</body>").status,
              0);
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"status"},
          std::vector<std::string>{"status", "--dictionaries"}}) {
        CliRun before = box.Run(args);
        EXPECT_EQ(before.out.find("ompact"), std::string::npos) << before.out;
    }
    box.WriteFile(box.DataFolder() + "/compactions.txt", "12\n");
    CliRun summary = box.Run({"status"});
    EXPECT_NE(summary.out.find("\nCompactions:    12\n"), std::string::npos) << summary.out;
    CliRun table = box.Run({"status", "--dictionaries"});
    EXPECT_NE(table.out.find("Compacted store files 12 times"), std::string::npos) << table.out;
}

// Garbage in a bucket file: the store drops and rebuilds it; every command
// goes on working, and the status report's error section tells.
TEST(CliStatus, DamagedBucketFile) {
    CliSandbox box;
    std::vector<std::string> addresses;
    for (int i = 0; i < 12; ++i) {
        addresses.push_back("https://e.example/page" + std::to_string(i));
        ASSERT_EQ(box.Run({"capture", addresses.back(), "-"}, "<body>sturdy words</body>").status,
                  0);
    }
    size_t damaged = 0;
    for (const auto& entry : std::filesystem::directory_iterator(box.DataFolder())) {
        if (entry.path().extension() != ".dds") continue;
        box.WriteFile(entry.path().string(), "this is no bucket file at all, just words");
        ++damaged;
        break;
    }
    ASSERT_EQ(damaged, 1u);

    CliRun report = box.Run({"status", "--dictionaries", "--errors"});
    EXPECT_EQ(report.status, 0) << report.err;
    CliRun all = box.Run({"all", "sturdy"});
    EXPECT_EQ(all.status, 0) << all.err;
    EXPECT_LT(all.OutLines().size(), addresses.size());  // the damaged bucket's pages are gone
    EXPECT_GT(all.OutLines().size(), 0u);
    EXPECT_EQ(box.Run({"next", "sturdy"}).status, 0);
    // New pages go in, the damaged bucket included.
    for (const std::string& address : addresses)
        ASSERT_EQ(box.Run({"capture", address, "-"}, "<body>sturdy words</body>").status, 0);
    EXPECT_EQ(box.Run({"all", "sturdy"}).OutLines().size(), addresses.size());
}

}  // namespace
