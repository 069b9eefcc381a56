// The command line's own surface: help for every command, and wrong use
// answered with one line on standard error and exit status 2 (3 when the
// module cannot be loaded).
#include <gtest/gtest.h>

#include "apps/pathmere/cli_sandbox.h"

namespace {

const char* const kCommands[] = {"capture", "import",   "next",  "forget",   "all",       "status",
                                 "terms",   "settings", "clear", "register", "unregister"};

TEST(CliUsage, EveryCommandExplainsItself) {
    CliSandbox box;
    CliRun overview = box.Run({"--help"});
    EXPECT_EQ(overview.status, 0);
    for (const char* command : kCommands) {
        SCOPED_TRACE(command);
        EXPECT_NE(overview.out.find(std::string("  ") + command + " "), std::string::npos);
        for (const char* flag : {"--help", "-h"}) {
            CliRun run = box.Run({command, flag});
            EXPECT_EQ(run.status, 0);
            EXPECT_EQ(run.out.rfind(std::string("Usage: pathmere ") + command, 0), 0u) << run.out;
            EXPECT_EQ(run.err, "");
        }
        CliRun help = box.Run({"help", command});
        EXPECT_EQ(help.status, 0);
        EXPECT_EQ(help.out, box.Run({command, "--help"}).out);
    }
}

TEST(CliUsage, WrongUseIsOneLineAndStatusTwo) {
    CliSandbox box;
    const std::vector<std::vector<std::string>> cases = {
        {},                                   // no command
        {"frobnicate"},                       // no such command
        {"--bogus", "status"},                // unknown global option
        {"status", "--bogus"},                // unknown option of a command
        {"status", "--report-bits"},          // option without its value
        {"status", "--report-bits", "many"},  // not a number
        {"status", "--report-bits", "-1"},    // out of range
        {"status", "--raw=yes"},              // value for a flag
        {"status", "extra"},                  // operand where none is taken
        {"capture"},                          // no address
        {"capture", "page.html"},             // a file where the address goes
        {"capture", "https://a.example/", "x", "y"},
        {"import"},    // nothing to import
        {"next", ""},  // empty search text
        {"forget", ""},
        {"next", " ", "\t"},  // blanks only
        {"all"},              // no words
        {"all", ""},
        {"next"},             // no words and no earlier search
        {"terms", "delete"},  // no term
        {"terms", "rename", "x"},
        {"settings", "set"},  // nothing to set
        {"settings", "set", "--cache-days", "-3"},
        {"settings", "set", "--cache-days", "24856"},
        {"settings", "set", "--cache-terms", "1e3"},
        {"settings", "show", "--cache-days", "3"},
        {"clear", "now"},
        {"register", "x"},
        {"help", "frobnicate"},
    };
    for (const auto& args : cases) {
        std::string shown;
        for (const auto& a : args) shown += "[" + a + "]";
        SCOPED_TRACE(shown);
        CliRun run = box.Run(args);
        EXPECT_EQ(run.status, 2);
        if (!args.empty()) {
            ASSERT_EQ(run.ErrLines().size(), 1u) << run.err;
            EXPECT_EQ(run.err.rfind("pathmere: ", 0), 0u) << run.err;
        }
        EXPECT_EQ(run.out, "");
    }
}

// A module that is not there, or a file that is no module (a text file, a
// program), is told in one line that names the path once.
TEST(CliUsage, MissingModuleIsOneLineAndStatusThree) {
    CliSandbox box;
    box.WriteFile("not-a-module.so", "this is text, not a shared library");
    const std::string missing = box.Root() + "/nowhere/libpathmere.so";
    struct Case {
        std::string given;
        std::string message;
    } cases[] = {
        {missing, "no Pathmere module at " + missing + " (no such file; see --module)"},
        {box.Root() + "/nowhere",
         "no Pathmere module at " + missing + " (no such file; see --module)"},
        {box.Root() + "/pages/not-a-module.so",
         box.Root() + "/pages/not-a-module.so is not a Pathmere module"},
        {box.Program(), box.Program() + " is not a Pathmere module"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.given);
        CliRun run = box.Run({"--module", c.given, "status"});
        EXPECT_EQ(run.status, 3);
        EXPECT_EQ(run.err, "pathmere: status: " + c.message + "\n");
    }
}

// A module whose folder path is too long for its buffers refuses to start
// and says why; the command line passes that on in its one line.
TEST(CliUsage, ModuleThatDoesNotStart) {
    CliSandbox box;
    std::string folder = box.Root() + "/" + std::string(120, 'a') + "/" + std::string(120, 'b');
    std::filesystem::create_directories(folder);
    std::filesystem::copy_file(box.ModuleFolder() + "/libpathmere.so", folder + "/libpathmere.so");
    CliRun run = box.Run({"--module", folder, "settings"});
    EXPECT_EQ(run.status, 3);
    ASSERT_EQ(run.ErrLines().size(), 1u) << run.err;
    EXPECT_NE(run.err.find("did not start in this process: Module folder path too long"),
              std::string::npos)
        << run.err;
}

TEST(CliUsage, ModuleFoundBesideTheProgramOrThroughTheOption) {
    CliSandbox box;
    // The program copied elsewhere finds no module beside it, unless told.
    std::string elsewhere = box.Root() + "/home/pathmere";
    std::filesystem::copy_file(box.Program(), elsewhere);
    EXPECT_EQ(box.RunProgram(elsewhere, {"settings"}).status, 3);
    CliRun told = box.RunProgram(elsewhere, {"--module", box.ModuleFolder(), "settings"});
    EXPECT_EQ(told.status, 0) << told.err;
    EXPECT_NE(told.out.find("data folder:  " + box.DataFolder()), std::string::npos) << told.out;
}

}  // namespace
