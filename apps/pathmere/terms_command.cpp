// "terms": the remembered search terms, listed and deleted through the
// module's scripting object, as the status page does.
#include <cstdio>

#include "apps/common/kiv_client.h"
#include "apps/pathmere/command.h"
#include "apps/pathmere/shown_text.h"

namespace {

// Asks for the count, then for each term by index, appending in the module's order. The first
// failed call stops the walk with *error filled, so terms may be left partly filled.
bool ListTerms(CKivClient& kiv, std::vector<std::string>* terms, std::string* error) {
    int32_t count = 0;
    if (!kiv.CallLong("get_search_cache_count", &count, error)) return false;
    for (int32_t i = 0; i < count; ++i) {
        std::string term;
        if (!kiv.CallTextOfLong("get_search_cache_term", i, &term, error)) return false;
        terms->push_back(term);
    }
    return true;
}

int RunTerms(CCommandContext& context) {
    const Arguments& args = context.Args();
    // With no operand, the action is "list".
    std::string action = args.operands.empty() ? "list" : args.operands[0];
    if (action != "list" && action != "delete")
        return context.Fail(kExitUsage, "unknown action '" + action + "' (list or delete)");
    if (action == "list" && args.operands.size() > 1)
        return context.Fail(kExitUsage, "list takes no operands");
    // Delete needs exactly "delete" and the term, so a term of several words must arrive as one
    // quoted operand.
    if (action == "delete" && args.operands.size() != 2)
        return context.Fail(kExitUsage,
                            "delete takes one search term (quote a term of several words)");
    CModule* module = context.Module();
    // With no module, the command exits with failure and writes no message here.
    if (!module) return kExitFailure;

    CKivClient kiv;
    std::string error;
    std::vector<std::string> terms;
    // Both actions fetch the list: delete checks its term against it before asking the module.
    if (!kiv.Create(*module, &error) || !ListTerms(kiv, &terms, &error))
        return context.Fail(kExitFailure, error);
    if (action == "list") {
        for (const std::string& term : terms) std::printf("%s\n", ShownText(term).c_str());
        return kExitOk;
    }
    const std::string& term = args.operands[1];
    bool known = false;
    // The match is exact and case-sensitive against the listed terms.
    for (const std::string& t : terms) known = known || t == term;
    // An unknown term exits with kExitNotFound before any delete call is made.
    if (!known) return context.Fail(kExitNotFound, "no remembered search term '" + term + "'");
    if (!kiv.CallWithText("delete_search_term", term, &error))
        return context.Fail(kExitFailure, error);
    // Reached only after the delete call succeeded.
    context.ReportModuleLog();
    std::printf("Deleted search term '%s'\n", ShownText(term).c_str());
    return kExitOk;
}

}  // namespace

std::vector<Command> TermsCommands() {
    return {
        {"terms",
         "list the remembered search terms, or delete one",
         "Usage: pathmere terms [list]\n"
         "       pathmere terms delete TERM\n"
         "\n"
         "The search texts Pathmere remembers for completing the search box, in the\n"
         "order the module keeps them, one a line; 'delete' removes one (give it\n"
         "exactly, quoted when it has blanks).\n"
         "\n"
         "Exit status of delete: 0 deleted, 1 no such term.\n",
         {},
         RunTerms},
    };
}
