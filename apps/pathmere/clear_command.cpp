// "clear": empties the page store through the module's scripting object,
// after the user confirms, with the saved search position of "next" (its
// text and the address found last); "--terms" removes the remembered search
// terms too. Nothing cleared stays readable in the data or state folders.
#include <cstdio>
#include <string>
#include <vector>

#include "apps/common/kiv_client.h"
#include "apps/pathmere/command.h"
#include "apps/pathmere/confirmation.h"
#include "apps/pathmere/search_state_file.h"
#include "apps/pathmere/shown_text.h"

namespace {

// Deletes every remembered search term, as the status page's Delete buttons do.
bool ClearTerms(CKivClient& kiv, std::string* error) {
    // The first failing call stops the work and returns false with error filled in; terms deleted
    // before that stay deleted.
    int32_t count = 0;
    if (!kiv.CallLong("get_search_cache_count", &count, error)) return false;
    // Every term is read by index before any is deleted, so no deletion can change the count or
    // the numbering this loop walks.
    std::vector<std::string> terms;
    for (int32_t i = 0; i < count; ++i) {
        std::string term;
        if (!kiv.CallTextOfLong("get_search_cache_term", i, &term, error)) return false;
        terms.push_back(term);
    }
    for (const std::string& term : terms)
        if (!kiv.CallWithText("delete_search_term", term, error)) return false;
    return true;
}

// Confirms, creates the scripting client, then clears the pages and the saved search position
// under one lock; terms are removed only after that lock is let go.
int RunClear(CCommandContext& context) {
    const Arguments& args = context.Args();
    if (!args.operands.empty()) return context.Fail(kExitUsage, "takes no operands");
    CModule* module = context.Module();
    if (!module) return kExitFailure;
    const bool terms = args.Has("terms");
    // With --yes nothing is asked; an answer other than yes, or no answer at all, leaves
    // everything in place with status 1.
    if (!args.Has("yes")) {
        if (!UserConfirms("Remove every stored page" +
                          std::string(terms ? " and every remembered search term" : "") + " from " +
                          ShownText(module->DataFolder()) + "?"))
            return context.Fail(kExitNotFound, "not confirmed; nothing was removed");
    }
    CKivClient kiv;
    std::string error;
    // The client is created before the lock is taken, so a module that cannot be scripted fails
    // before anything is locked or cleared.
    if (!kiv.Create(*module, &error)) return context.Fail(kExitFailure, error);
    {
        // RunStep takes the same lock, so no "next" or "forget" can save a position between the
        // clearing of the pages and the removal of the saved state.
        CSearchStateLock lock;
        if (!lock.Held())
            return context.Fail(kExitFailure,
                                "cannot lock the saved search position in " + SearchStateFolder());
        // If the store is not cleared, the saved position is kept and the module's first logged
        // message gives the reason.
        if (!kiv.Call("clear_page_cache", &error))
            return context.FailedWork("the page store was not cleared");
        // The pages are already cleared when this fails, so status 3 here means the saved position
        // may still be on disk.
        if (!RemoveSearchState(module->DataFolder(), &error))
            return context.Fail(kExitFailure, error);
    }
    // A failure here comes after the pages and the saved position are gone, and the message says
    // only the terms were not removed.
    if (terms && !ClearTerms(kiv, &error))
        return context.Fail(kExitFailure, "the search terms were not removed: " + error);
    // Module warnings are reported only when every step succeeded; each failure path above returns
    // before this point.
    context.ReportModuleLog();
    std::printf("Cleared the page store%s in %s\n", terms ? " and the search terms" : "",
                ShownText(module->DataFolder()).c_str());
    return kExitOk;
}

}  // namespace

// Registers "clear" with its two options, "terms" and "yes", which RunClear reads through
// Args().Has.
std::vector<Command> ClearCommands() {
    return {
        {"clear",
         "remove every stored page",
         "Usage: pathmere clear [--terms] [--yes]\n"
         "\n"
         "Removes every page from the store (its bucket files and page-name files in\n"
         "the data folder) and the saved position of 'pathmere next', after asking\n"
         "for confirmation on the terminal (answer y). The settings stay, and so do\n"
         "the remembered search terms unless --terms is given.\n"
         "\n"
         "Options:\n"
         "  --terms  remove the remembered search terms too\n"
         "  --yes    do not ask\n"
         "\n"
         "Exit status: 0 cleared, 1 not confirmed.\n",
         {{"terms", false}, {"yes", false}},
         RunClear},
    };
}
