// "repair": lists the page store's damaged records (dictionaries whose
// records cannot be read, bucket files that cannot be loaded) with the pages
// they hold, and drops them after the user confirms. Reading commands leave
// such records alone; this is the one command that removes them.
#include <cstdio>
#include <string>

#include "apps/pathmere/command.h"
#include "apps/pathmere/confirmation.h"
#include "apps/pathmere/shown_text.h"

namespace {

// Lines starting with four spaces are the pages of the record line above them; rfind(..., 0) == 0
// tests only the start of the line.
bool IsPageLine(const std::string& line) { return line.rfind("    ", 0) == 0; }

// The identity of a record's line: the text before its ": ".
std::string IdentityOf(const std::string& line) { return line.substr(0, line.find(": ")); }

// Plural(1, "record", "records") gives "1 record"; a count of 3 gives "3 records".
std::string Plural(size_t count, const char* one, const char* many) {
    return std::to_string(count) + " " + (count == 1 ? one : many);
}

int RunRepair(CCommandContext& context) {
    const Arguments& args = context.Args();
    if (!args.operands.empty()) return context.Fail(kExitUsage, "takes no operands");
    CModule* module = context.Module();
    if (!module) return kExitFailure;
    const std::string folder = ShownText(module->DataFolder());

    const std::vector<std::string> lines = module->DamagedRecords();
    std::string identities;
    size_t records = 0, pages = 0;
    // Each line that is not a page line counts as one record. Its identity, the text before ": ",
    // is collected one per line for DropDamagedRecords.
    for (const std::string& line : lines) {
        if (IsPageLine(line)) {
            ++pages;
        } else {
            ++records;
            identities += IdentityOf(line) + "\n";
        }
    }
    context.ReportModuleLog();
    // Nothing damaged exits 0 without asking.
    if (records == 0) {
        std::printf("No damaged records in %s\n", folder.c_str());
        return kExitOk;
    }
    std::printf("Damaged records in %s:\n", folder.c_str());
    // The listing is flushed before the question, so the user sees what would be dropped.
    for (const std::string& line : lines) std::printf("  %s\n", ShownText(line).c_str());
    std::fflush(stdout);
    const std::string what =
        Plural(records, "record", "records") + " holding " + Plural(pages, "page", "pages");
    // --yes skips the question. A refusal exits kExitNotFound and drops nothing.
    if (!args.Has("yes") && !UserConfirms("Drop the " + what + " listed above from the store?"))
        return context.Fail(kExitNotFound, "not confirmed; nothing was dropped");

    const std::vector<std::string> dropped = module->DropDamagedRecords(identities);
    for (const std::string& line : dropped) std::printf("Dropped %s\n", ShownText(line).c_str());
    context.ReportModuleLog();
    // Fewer dropped lines than records listed is a failure. With 3 records listed and 2 dropped,
    // the message starts "1 record was not dropped".
    if (dropped.size() < records)
        return context.Fail(kExitFailure,
                            Plural(records - dropped.size(), "record was", "records were") +
                                " not dropped (the store could not be written, or the record "
                                "changed meanwhile)");
    std::printf("Dropped %s; capture those pages again to find them.\n", what.c_str());
    return kExitOk;
}

}  // namespace

// --yes is a bare switch.
std::vector<Command> RepairCommands() {
    return {
        {"repair",
         "drop the damaged records of the page store, after confirmation",
         "Usage: pathmere repair [--yes]\n"
         "\n"
         "Lists the records of the page store that cannot be read (a dictionary whose\n"
         "pages or words record is damaged, a bucket file that cannot be loaded) with\n"
         "the addresses of the pages they hold, then asks whether to drop them\n"
         "(answer y). Searches and the status report skip damaged records and leave\n"
         "them as they are; 'pathmere status' lists them. Dropping a record loses its\n"
         "pages' words: capture those pages again to find them.\n"
         "\n"
         "Options:\n"
         "  --yes   do not ask\n"
         "\n"
         "Exit status: 0 dropped (or nothing damaged), 1 not confirmed, 3 a record\n"
         "could not be dropped.\n",
         {{"yes", false}},
         RunRepair},
    };
}
