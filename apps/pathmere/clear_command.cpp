// "clear": empties the page store through the module's scripting object,
// after the user confirms.
#include <cstdio>
#include <string>

#include "apps/common/kiv_client.h"
#include "apps/pathmere/command.h"
#include "apps/pathmere/confirmation.h"
#include "apps/pathmere/shown_text.h"

namespace {

int RunClear(CCommandContext& context) {
    const Arguments& args = context.Args();
    if (!args.operands.empty()) return context.Fail(kExitUsage, "takes no operands");
    CModule* module = context.Module();
    if (!module) return kExitFailure;
    if (!args.Has("yes")) {
        if (!UserConfirms("Remove every stored page from " + ShownText(module->DataFolder()) + "?"))
            return context.Fail(kExitNotFound, "not confirmed; nothing was removed");
    }
    CKivClient kiv;
    std::string error;
    if (!kiv.Create(*module, &error)) return context.Fail(kExitFailure, error);
    if (!kiv.Call("clear_page_cache", &error))
        return context.FailedWork("the page store was not cleared");
    context.ReportModuleLog();
    std::printf("Cleared the page store in %s\n", ShownText(module->DataFolder()).c_str());
    return kExitOk;
}

}  // namespace

std::vector<Command> ClearCommands() {
    return {
        {"clear",
         "remove every stored page",
         "Usage: pathmere clear [--yes]\n"
         "\n"
         "Removes every page from the store (its bucket files in the data folder),\n"
         "after asking for confirmation on the terminal (answer y). The remembered\n"
         "search terms and the settings stay.\n"
         "\n"
         "Options:\n"
         "  --yes   do not ask\n"
         "\n"
         "Exit status: 0 cleared, 1 not confirmed.\n",
         {{"yes", false}},
         RunClear},
    };
}
