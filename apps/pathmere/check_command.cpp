// "check": reads every file of the store through the module's checker and
// says what is wrong; changes nothing.
#include <cstdio>
#include <string>
#include <vector>

#include "apps/pathmere/command.h"
#include "apps/pathmere/shown_text.h"

namespace {

// Asks the module's CheckStore for the problem lines and the counts of bucket files, pages and
// unreadable files, prints the problems, then picks the status by comparing found with unreadable.
// For example, found 3 and unreadable 1 gives status 4; found 2 and unreadable 2 gives status 3;
// found 0 gives 0.
int RunCheck(CCommandContext& context) {
    if (!context.Args().operands.empty()) return context.Fail(kExitUsage, "takes no operands");
    CModule* module = context.Module();
    if (!module) return kExitFailure;
    std::vector<std::string> problems;
    int32_t files = 0;
    int32_t pages = 0;
    int32_t unreadable = 0;
    // A negative result means no check took place, so FailedWork reports the module's log and
    // fails with its first message.
    const int32_t found = module->CheckStore(&problems, &files, &pages, &unreadable);
    if (found < 0) return context.FailedWork("the store was not checked");
    for (const std::string& line : problems) std::printf("%s\n", ShownText(line).c_str());
    // The module's log goes to standard error after the problem lines and before the summary line.
    context.ReportModuleLog();
    const std::string folder = ShownText(module->DataFolder());
    // Damage is what the files read show; a file that could not be read
    // shows none, and leaves the store unchecked.
    if (found > unreadable) {
        std::printf("%d problem%s in %s (%d bucket files, %d pages read)\n", found,
                    found == 1 ? "" : "s", folder.c_str(), files, pages);
        return kExitDamaged;
    }
    if (unreadable > 0) {
        std::printf("%d file%s of %s could not be read (%d bucket files, %d pages read)\n",
                    unreadable, unreadable == 1 ? "" : "s", folder.c_str(), files, pages);
        return context.Fail(kExitFailure, "the store could not be checked whole");
    }
    std::printf("The store in %s is sound: %d bucket files, %d pages\n", folder.c_str(), files,
                pages);
    return kExitOk;
}

}  // namespace

// The one entry takes no options, and its help text lists the same three statuses that RunCheck
// returns.
std::vector<Command> CheckCommands() {
    return {
        {"check",
         "check every file of the store",
         "Usage: pathmere check\n"
         "\n"
         "Reads every file of the store in the data folder without changing any:\n"
         "the bucket files (header, directory and the range of every entry), the\n"
         "pages and words records of every dictionary, the page-name files (an\n"
         "address for every stored page) and the search-term record. Prints one\n"
         "line for each problem, naming the file, then a summary.\n"
         "\n"
         "Exit status: 0 the store is sound, 4 damage was found, 3 the store could\n"
         "not be checked (a file could not be read, and no damage was seen).\n",
         {},
         RunCheck},
    };
}
