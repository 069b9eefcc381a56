// "next", "forget" and "all": the toolbar's search commands, given through
// the module's own toolbar in a browser window that the command line plays.
// "next" and "forget" go on from where the last run left off, as repeated
// presses of the toolbar's buttons do; "all" walks once round the store and
// gives the pages in the order those presses would.
#include <cstdio>
#include <vector>

#include "apps/common/toolbar_session.h"
#include "apps/pathmere/command.h"
#include "apps/pathmere/confirmation.h"
#include "apps/pathmere/search_operands.h"
#include "apps/pathmere/search_state_file.h"
#include "apps/pathmere/shown_text.h"
#include "platform/code_page.h"
#include "platform/terminal.h"
#include "platform/text_codec.h"

namespace {

// Status 2, naming the text as the user typed it rather than the module's search-box form, because
// that is what they can correct.
int NoWordFailure(CCommandContext& context, const std::string& typed) {
    return context.Fail(kExitUsage, "'" + typed +
                                        "' holds no letters or digits, so it names no word to "
                                        "search for; nothing was searched");
}

// Tells what forget removed before going on: the page that the last search
// with the same text found, if there was one.
void TellForgotten(const CCommandContext& context, bool goOn, const std::string& found) {
    // Prints on standard error in the same form as Fail, but returns nothing, so the command goes
    // on. A new search text, a last search that found nothing, and a found page each give a
    // different line.
    std::string line;
    if (!goOn)
        line =
            "forgot nothing: this search text is new (forget removes the page that the last "
            "search with the same words found)";
    else if (found.empty())
        line = "forgot nothing: the last search with these words found no page";
    else
        line = "forgot " + found;
    std::fprintf(stderr, "pathmere: %s: %s\n", context.Name().c_str(), ShownText(line).c_str());
}

// Shared by next and forget. It loads the saved position under the lock and decides whether this
// run goes on from it. For forget it asks first on a terminal. It then restores the position in
// the toolbar, runs one press, and saves the toolbar's new position for the next run.
int RunStep(CCommandContext& context, bool forget) {
    const Arguments& args = context.Args();
    std::string typed = JoinOperands(args.operands);
    // Blank text is an error only when words were given; with no operands the saved search text is
    // used instead.
    if (!args.operands.empty() && IsBlankText(typed))
        return context.Fail(kExitUsage, "the search text is empty");
    CModule* module = context.Module();
    if (!module) return kExitFailure;

    // The lock is held until the function returns, so this run's load, press and save of the
    // position are never interleaved with another next, forget or clear.
    CSearchStateLock lock;
    if (!lock.Held())
        return context.Fail(kExitFailure,
                            "cannot lock the saved search position in " + SearchStateFolder());
    SavedSearch saved;
    bool haveSaved = LoadSearchState(module->DataFolder(), &saved);

    std::string text;
    if (args.operands.empty()) {
        if (!haveSaved || saved.searchText.empty())
            return context.Fail(kExitUsage,
                                "give the words to search for (no earlier search to go on with)");
        text = saved.searchText;
    } else {
        // The typed words pass through the module's SearchBoxText, and goOn compares that form
        // with the saved text. Typing the same words again therefore continues the walk, while any
        // other text starts a new one from an empty browser. The forget prompt below appears only
        // when going on with a found address, without --yes, on a terminal.
        text = module->SearchBoxText(typed);
        if (!HoldsWord(text)) return NoWordFailure(context, typed);
    }
    // Another text starts a new search, from a browser that shows no page.
    bool goOn = haveSaved && saved.searchText == text;

    // On a terminal, the page forget would remove is shown and confirmed first.
    if (forget && goOn && !saved.foundAddress.empty() && !args.Has("yes") &&
        platform::IsTerminal(platform::StandardStream::kInput) &&
        !UserConfirms("Forget " + ShownText(Utf16ToUtf8(AnsiToUtf16(saved.foundAddress))) + "?"))
        return context.Fail(kExitNotFound, "not confirmed; nothing was forgotten");

    // Going on reopens the page where the last run stopped; a new search opens with no page.
    CToolbarSession toolbar(*module);
    std::string error;
    if (!toolbar.Open(goOn ? Utf8ToUtf16(saved.location) : u"", &error))
        return context.Fail(kExitFailure, error);
    if (goOn) {
        // The pointers point into saved, which lives until the function returns, so they stay
        // valid for SetState.
        PathmereSearchState state{saved.bucketNumber,
                                  saved.ordinal,
                                  saved.maskNumber,
                                  saved.phase,
                                  saved.searchText.c_str(),
                                  saved.foundAddress.c_str(),
                                  ""};
        if (!toolbar.SetState(state))
            return context.Fail(kExitFailure, "the toolbar did not take the saved search position");
    }
    std::u16string found;
    // Taken before the press as a baseline; only forget compares it afterwards.
    const int32_t notSavedBefore = module->WaitForIndexing();
    // A failed press returns before anything is saved, so the stored position stays where it was.
    if (!toolbar.Run(text, forget, &found, &error)) return context.Fail(kExitFailure, error);
    // A page record the module could not save: the page is still stored, and
    // the saved position stays where it was, so the next forget tries again.
    if (forget && module->WaitForIndexing() != notSavedBefore)
        return context.FailedWork(Utf16ToUtf8(AnsiToUtf16(saved.foundAddress)) +
                                  " was not forgotten");
    // The address told is the one the previous run found, which is the page this forget removed,
    // or none for a new search.
    if (forget)
        TellForgotten(context, goOn, goOn ? Utf16ToUtf8(AnsiToUtf16(saved.foundAddress)) : "");

    // Null text pointers from the toolbar become empty strings. The browser's current location is
    // saved so that the next run reopens the same page.
    PathmereSearchState state{};
    if (!toolbar.GetState(&state))
        return context.Fail(kExitFailure, "the toolbar gave no search position");
    SavedSearch next;
    next.dataFolder = module->DataFolder();
    next.searchText = state.searchText ? state.searchText : "";
    next.bucketNumber = state.bucketNumber;
    next.ordinal = state.ordinal;
    next.maskNumber = state.maskNumber;
    next.phase = state.phase;
    next.foundAddress = state.foundAddress ? state.foundAddress : "";
    next.location = Utf16ToUtf8(toolbar.Browser().Location());
    int status = kExitOk;
    // A failed save does not hide the result: the found page is still printed, and the status
    // becomes 3.
    if (!SaveSearchState(next, &error)) status = context.Fail(kExitFailure, error);
    context.ReportModuleLog();

    // An empty result while the log says a bucket could not be read is a failure (3), not "no
    // page" (1).
    if (found.empty() && !context.StoreUnreadable().empty())
        return context.Fail(kExitFailure, "the store could not be read, so nothing was found: " +
                                              context.StoreUnreadable());
    if (found.empty()) {
        std::fprintf(stderr, "pathmere: %s: no %spage holds all of: %s\n", context.Name().c_str(),
                     goOn ? "other " : "", ShownText(Utf16ToUtf8(AnsiToUtf16(text))).c_str());
        // Status 1 for no page, unless the save above already failed with 3.
        return status == kExitOk ? kExitNotFound : status;
    }
    std::printf("%s\n", ShownText(Utf16ToUtf8(found)).c_str());
    return status;
}

// The two commands differ only in the forget flag passed to RunStep.
int RunNext(CCommandContext& context) { return RunStep(context, false); }
int RunForget(CCommandContext& context) { return RunStep(context, true); }

// Uses neither the lock nor the saved position; it searches the whole store once through
// FindEveryPage.
int RunAll(CCommandContext& context) {
    const Arguments& args = context.Args();
    std::string typed = JoinOperands(args.operands);
    if (args.operands.empty()) return context.Fail(kExitUsage, "give the words to search for");
    if (IsBlankText(typed)) return context.Fail(kExitUsage, "the search text is empty");
    CModule* module = context.Module();
    if (!module) return kExitFailure;
    std::string text = module->SearchBoxText(typed);
    if (!HoldsWord(text)) return NoWordFailure(context, typed);

    // Once round the store, in the order the toolbar's presses would find
    // the pages.
    std::vector<std::string> found;
    // A negative result means there was no store to search, which differs from finding no page.
    if (module->FindEveryPage(text, &found) < 0)
        return context.Fail(kExitFailure, "the module has no store to search");
    for (const std::string& address : found)
        std::printf("%s\n", ShownText(Utf16ToUtf8(AnsiToUtf16(address))).c_str());
    // Flushing here makes every address reach standard output before any module warning is written
    // to standard error.
    std::fflush(stdout);
    context.ReportModuleLog();
    if (found.empty() && !context.StoreUnreadable().empty())
        return context.Fail(kExitFailure, "the store could not be read, so nothing was found: " +
                                              context.StoreUnreadable());
    if (found.empty()) {
        // This names the typed words, where RunStep names the module's search-box form of the
        // text.
        std::fprintf(stderr, "pathmere: all: no page holds all of: %s\n", ShownText(typed).c_str());
        return kExitNotFound;
    }
    return kExitOk;
}

}  // namespace

// Three entries; only "forget" takes an option (--yes), and "all" needs words, while the other two
// can go on without them.
std::vector<Command> FindCommands() {
    return {
        {"next",
         "go to the next page that holds some words",
         "Usage: pathmere next [WORDS...]\n"
         "\n"
         "Gives the toolbar's \"Next Page with these words\" for the words (joined by\n"
         "blanks) and prints the address of the page found. The search goes on from\n"
         "where the last 'next' or 'forget' of this user left off, so repeating it\n"
         "walks through the matching pages one after another and round the store\n"
         "again, as the toolbar does; other words start again from the beginning.\n"
         "Without WORDS the last search text is used. The text is remembered among\n"
         "the search terms.\n"
         "\n"
         "The position is kept in $XDG_STATE_HOME/pathmere/search-state (default\n"
         "~/.local/state/pathmere).\n"
         "\n"
         "Exit status: 0 a page was found, 1 no (other) page holds the words.\n",
         {},
         RunNext},
        {"forget",
         "forget the page found last and go to the next one",
         "Usage: pathmere forget [--yes] [WORDS...]\n"
         "\n"
         "Gives the toolbar's \"Forget Page and goto Next Page with these words\": when\n"
         "the words are those of the last search, the page it found is removed from\n"
         "the store first; then the next page that holds the words is found and\n"
         "printed, as with 'pathmere next'. Without WORDS the last search text is\n"
         "used. On a terminal the page is shown first and removed only when you\n"
         "answer y.\n"
         "\n"
         "Options:\n"
         "  --yes   do not ask\n"
         "\n"
         "Exit status: 0 a page was found, 1 no (other) page holds the words, or the\n"
         "removal was not confirmed.\n",
         {{"yes", false}},
         RunForget},
        {"all",
         "print every page that holds some words",
         "Usage: pathmere all WORDS...\n"
         "\n"
         "Prints the address of every stored page that holds all the words, one a\n"
         "line, going once round the store from its beginning. The saved position of\n"
         "'next' is neither used nor changed; the text is remembered among the\n"
         "search terms, as every search is.\n"
         "\n"
         "Exit status: 0 at least one page was found, 1 none.\n",
         {},
         RunAll},
    };
}
