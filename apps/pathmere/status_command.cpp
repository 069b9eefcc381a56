// "status": the status page's three figures from the module's scripting
// object: the number of stored pages, the timing text and the status report.
#include <cstdio>

#include "apps/pathmere/command.h"
#include "apps/common/kiv_client.h"
#include "apps/pathmere/status_text.h"

namespace {

int RunStatus(CCommandContext& context) {
    const Arguments& args = context.Args();
    if (!args.operands.empty()) return context.Fail(kExitUsage, "takes no operands");
    int64_t bits = -1;
    std::string error;
    if (const std::string* value = args.Value("report-bits")) {
        if (!ParseNumber(*value, 0, 0x7FFFFFFF, "--report-bits", &bits, &error))
            return context.Fail(kExitUsage, error);
    }
    CModule* module = context.Module();
    if (!module) return kExitFailure;
    // The report reads StatusReport from the module's settings; this run's
    // choice goes to this process's module only and is never saved.
    if (bits >= 0) module->UseStatusReportBits(static_cast<int32_t>(bits));

    CKivClient kiv;
    int32_t pages = 0;
    std::string timing, report;
    // The report first: without bit 1 the page count repeats the total of the
    // report's walk.
    if (!kiv.Create(*module, &error) || !kiv.CallText("GetStatus", &report, &error) ||
        !kiv.CallLong("get_page_cache_count", &pages, &error) ||
        !kiv.CallText("get_average_search_time", &timing, &error))
        return context.Fail(kExitFailure, error);

    if (args.Has("raw")) {
        std::printf("%d\n%s\n%s\n", pages, timing.c_str(), report.c_str());
        return kExitOk;
    }
    std::printf("Pages stored:  %d\n", pages);
    std::string timingText = StatusHtmlToText(timing);
    std::string indent = "\n               ";
    for (size_t at = timingText.find('\n'); at != std::string::npos;
         at = timingText.find('\n', at + indent.size()))
        timingText.replace(at, 1, indent);
    std::printf("Search timing: %s\n", timingText.c_str());
    std::string reportText = StatusHtmlToText(report);
    if (!reportText.empty()) std::printf("\n%s\n", reportText.c_str());
    return kExitOk;
}

}  // namespace

std::vector<Command> StatusCommands() {
    return {
        {"status",
         "show the status report, the page count and the timings",
         "Usage: pathmere status [--raw] [--report-bits N]\n"
         "\n"
         "Shows what the status page shows: the number of stored pages, the search\n"
         "timing text and the status report, which holds, as the StatusReport setting\n"
         "chooses, the table of stored dictionaries with the storage used (bit 2; bit\n"
         "16 adds three columns) and the errors the module logged (bit 1). Timings\n"
         "count the searches of this run only, so a status run alone reports none.\n"
         "\n"
         "Options:\n"
         "  --raw             print the three figures as the module gives them: the\n"
         "                    page count, the timing text and the report's HTML, one\n"
         "                    after the other on their own lines\n"
         "  --report-bits N   use StatusReport N for this run only (the setting is\n"
         "                    not changed); for example 3 for the table and errors\n",
         {{"raw", false}, {"report-bits", true}},
         RunStatus},
    };
}
