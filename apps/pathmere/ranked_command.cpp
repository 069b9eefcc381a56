// "find": the ranked list on the command line. The best pages that hold all
// the words, one a line (rank, date captured, title, address: the address
// last so that it can be cut off), or as JSON for scripts.
#include <cstdio>
#include <ctime>
#include <nlohmann/json.hpp>
#include <vector>

#include "apps/pathmere/command.h"
#include "apps/pathmere/search_operands.h"
#include "apps/pathmere/shown_text.h"
#include "platform/code_page.h"
#include "platform/text_codec.h"

namespace {

// The largest value --limit accepts; the smallest is 1.
constexpr int64_t kLargestLimit = 100000;

// "2026-12-17" in local time.
std::string DateText(int64_t seconds) {
    // Yields an empty string when localtime_r fails. localtime_r fills a local std::tm rather than
    // shared static storage.
    const auto when = static_cast<std::time_t>(seconds);
    std::tm parts{};
    char text[32] = "";
    if (localtime_r(&when, &parts)) std::strftime(text, sizeof text, "%Y-%m-%d", &parts);
    return text;
}

// The start of a day given as YYYY-MM-DD, in local time; false for anything else.
bool ParseDate(const std::string& text, int64_t* seconds) {
    // Exactly three fields must be read. If %c also matches, text follows the day and the date is
    // refused. tm_isdst = -1 lets mktime settle daylight saving time. mktime normalises an
    // impossible day: day 31 of a 30-day month becomes day 1 of the next month, so tm_mday != day
    // rejects it.
    std::tm parts{};
    int year = 0, month = 0, day = 0;
    char rest = 0;
    if (std::sscanf(text.c_str(), "%4d-%2d-%2d%c", &year, &month, &day, &rest) != 3 || month < 1 ||
        month > 12 || day < 1 || day > 31 || year < 1970)
        return false;
    parts.tm_year = year - 1900;
    parts.tm_mon = month - 1;
    parts.tm_mday = day;
    parts.tm_isdst = -1;
    const std::time_t start = std::mktime(&parts);
    if (start == static_cast<std::time_t>(-1) || parts.tm_mday != day) return false;
    *seconds = start;
    return true;
}

// Only the address is converted from the ANSI code page to UTF-8; the title is put in as it is.
// With error_handler_t::replace, invalid UTF-8 is written as U+FFFD instead of throwing. The JSON
// is indented by one space.
void PrintJson(int32_t matched, const std::vector<RankedResult>& results) {
    nlohmann::json list = nlohmann::json::array();
    int rank = 0;
    for (const RankedResult& result : results)
        list.push_back({{"rank", ++rank},
                        {"address", Utf16ToUtf8(AnsiToUtf16(result.address))},
                        {"title", result.title},
                        {"captured", DateText(result.captured)},
                        {"capturedSeconds", result.captured},
                        {"score", result.score}});
    const nlohmann::json out = {{"matched", matched}, {"results", list}};
    std::printf("%s\n", out.dump(1, ' ', false, nlohmann::json::error_handler_t::replace).c_str());
}

// The title falls back to the address when empty. Fields are separated by tabs, and both text
// fields pass through ShownText.
void PrintLines(const std::vector<RankedResult>& results) {
    int rank = 0;
    for (const RankedResult& result : results) {
        const std::string address = Utf16ToUtf8(AnsiToUtf16(result.address));
        const std::string& title = result.title.empty() ? address : result.title;
        std::printf("%d\t%s\t%s\t%s\n", ++rank, DateText(result.captured).c_str(),
                    ShownText(title).c_str(), ShownText(address).c_str());
    }
}

// Operands and options are checked before the module is loaded, so a usage error fails without
// touching it. A null module returns a failure with no message here. Both the words and --site
// pass through the module's SearchBoxText before searching, and the search waits for indexing
// first. A negative match count means there is no store.
int RunFind(CCommandContext& context) {
    const Arguments& args = context.Args();
    const std::string typed = JoinOperands(args.operands);
    if (args.operands.empty()) return context.Fail(kExitUsage, "give the words to search for");
    RankedQuery query;
    std::string error;
    int64_t number = 0;
    // Without --limit, query.limit keeps RankedQuery's default.
    if (const std::string* limit = args.Value("limit")) {
        if (!ParseNumber(*limit, 1, kLargestLimit, "--limit", &number, &error))
            return context.Fail(kExitUsage, error);
        query.limit = static_cast<int32_t>(number);
    }
    if (const std::string* site = args.Value("site")) query.site = *site;
    if (const std::string* since = args.Value("since"))
        if (!ParseDate(*since, &query.since))
            return context.Fail(
                kExitUsage, "--since takes a date as YYYY-MM-DD, not '" + ShownText(*since) + "'");
    CModule* module = context.Module();
    if (!module) return kExitFailure;
    query.text = module->SearchBoxText(typed);
    if (!HoldsWord(query.text))
        return context.Fail(kExitUsage, "'" + ShownText(typed) +
                                            "' holds no letters, so it names no word to search "
                                            "for; nothing was searched");
    query.site = module->SearchBoxText(query.site);
    query.remember = true;
    module->WaitForIndexing();
    std::vector<RankedResult> results;
    const int32_t matched = module->FindRanked(query, &results);
    if (matched < 0) return context.Fail(kExitFailure, "the module has no store to search");
    // With --json, an empty result still prints the object with its "matched" count, and exits
    // kExitNotFound without the message line.
    if (args.Has("json"))
        PrintJson(matched, results);
    else
        PrintLines(results);
    // Flushed so the listing is out before the module log and any message that follows.
    std::fflush(stdout);
    context.ReportModuleLog();
    // An unreadable store turns "nothing found" into a failure that gives the store's reason.
    if (results.empty() && !context.StoreUnreadable().empty())
        return context.Fail(kExitFailure, "the store could not be read, so nothing was found: " +
                                              context.StoreUnreadable());
    if (results.empty() && !args.Has("json")) {
        std::fprintf(stderr, "pathmere: find: no page holds all of: %s\n",
                     ShownText(typed).c_str());
        return kExitNotFound;
    }
    return results.empty() ? kExitNotFound : kExitOk;
}

}  // namespace

// In each option pair, true marks an option that takes a value, read with Value (limit, site,
// since). false marks a bare switch, read with Has (json).
std::vector<Command> RankedCommands() {
    return {
        {"find",
         "list the pages that best match some words",
         "Usage: pathmere find WORDS... [--limit N] [--site HOST] [--since DATE] [--json]\n"
         "\n"
         "Lists the stored pages that hold all the words, the best first: the words\n"
         "in the page's title and address count most, then a short page and a recent\n"
         "capture (docs/ranking.md). One page a line: rank, the date it was captured,\n"
         "its title (its address when no title was kept) and its address, separated\n"
         "by tabs, the address last.\n"
         "\n"
         "  --limit N      the best N pages (default 20)\n"
         "  --site HOST    only pages of HOST and its subdomains\n"
         "  --since DATE   only pages captured on or after DATE (YYYY-MM-DD, local time)\n"
         "  --json         one JSON object: \"matched\" (every page that holds the words\n"
         "                 and passes the filters) and \"results\" (rank, address, title,\n"
         "                 captured, capturedSeconds, score)\n"
         "\n"
         "The text is remembered among the search terms, as every search is.\n"
         "\n"
         "Exit status: 0 at least one page was found, 1 none.\n",
         {{"limit", true}, {"site", true}, {"since", true}, {"json", false}},
         RunFind},
    };
}
