// "status": the status page's figures from the module's scripting object.
// Plainly it is a summary for a reader (pages, dictionaries, storage,
// errors, search timing); named options show the report's parts as tables
// and lists; --raw gives the module's own texts.
#include <cstdio>

#include "apps/common/kiv_client.h"
#include "apps/pathmere/command.h"
#include "apps/pathmere/shown_text.h"
#include "apps/pathmere/status_summary.h"
#include "apps/pathmere/status_text.h"

namespace {

// The parts of the module's status report (its StatusReport bits).
constexpr int32_t kErrorsBit = 1;
constexpr int32_t kDictionariesBit = 2;
constexpr int32_t kCheckColumnsBit = 16;

// Prints "Label:" and text, the text's later lines under its first.
void PrintField(const char* label, const std::string& text) {
    std::string indented = text;
    const std::string indent = "\n                ";
    for (size_t at = indented.find('\n'); at != std::string::npos;
         at = indented.find('\n', at + indent.size()))
        indented.replace(at, 1, indent);
    std::printf("%-16s%s\n", label, ShownText(indented, true).c_str());
}

void PrintSummary(const std::string& dataFolder, int32_t pages, const std::string& timing,
                  const std::string& report) {
    StatusSummary summary = SummarizeStatusReport(report);
    PrintField("Pages stored:", std::to_string(pages));
    PrintField("Dictionaries:", std::to_string(summary.dictionaries));
    // The sizes as the report gives them (--dictionaries shows its line), so
    // that the summary and the report never disagree.
    if (!summary.storage.empty() && pages > 0) {
        PrintField("Storage:", summary.storage);
    } else {
        PrintField("Storage:", "nothing stored");
    }
    if (!summary.compactions.empty()) PrintField("Compactions:", summary.compactions);
    if (!summary.damagedRecords.empty()) {
        std::string list = std::to_string(summary.damagedRecords.size()) +
                           (summary.damagedRecords.size() == 1 ? " record" : " records") +
                           " that cannot be read, holding " + std::to_string(summary.damagedPages) +
                           (summary.damagedPages == 1 ? " page" : " pages") +
                           " that searches cannot find; left as they are ('pathmere repair'"
                           " drops them)";
        for (const std::string& record : summary.damagedRecords) list += "\n" + record;
        PrintField("Damaged:", list);
    }
    if (summary.errors.empty()) {
        PrintField("Errors logged:", "none");
    } else {
        std::string list;
        for (const std::string& error : summary.errors) list += (list.empty() ? "" : "\n") + error;
        PrintField("Errors logged:", list);
    }
    PrintField("Search timing:", StatusHtmlToText(timing));
    PrintField("Data folder:", dataFolder);
}

int RunStatus(CCommandContext& context) {
    const Arguments& args = context.Args();
    if (!args.operands.empty()) return context.Fail(kExitUsage, "takes no operands");
    int64_t bits = -1;
    std::string error;
    if (const std::string* value = args.Value("report-bits")) {
        if (!ParseNumber(*value, 0, 0x7FFFFFFF, "--report-bits", &bits, &error))
            return context.Fail(kExitUsage, error);
    }
    bool named = args.Has("dictionaries") || args.Has("checks") || args.Has("errors");
    if (named) {
        if (bits < 0) bits = 0;
        if (args.Has("dictionaries")) bits |= kDictionariesBit;
        if (args.Has("checks")) bits |= kDictionariesBit | kCheckColumnsBit;
        if (args.Has("errors")) bits |= kErrorsBit;
    }
    const bool summary = bits < 0 && !args.Has("raw");
    if (summary) bits = kDictionariesBit | kErrorsBit;

    CModule* module = context.Module();
    if (!module) return kExitFailure;
    // The report reads StatusReport from the module's settings; this run's
    // choice goes to this process's module only and is never saved.
    if (bits >= 0) module->UseStatusReportBits(static_cast<int32_t>(bits));

    CKivClient kiv;
    int32_t pages = 0;
    std::string timing, report;
    // The report first: without the errors bit the page count repeats the
    // total of the report's walk.
    if (!kiv.Create(*module, &error) || !kiv.CallText("GetStatus", &report, &error) ||
        !kiv.CallLong("get_page_cache_count", &pages, &error) ||
        !kiv.CallText("get_average_search_time", &timing, &error))
        return context.Fail(kExitFailure, error);

    if (args.Has("raw")) {
        std::printf("%d\n%s\n%s\n", pages, ShownText(timing, true).c_str(),
                    ShownText(report, true).c_str());
    } else if (summary) {
        PrintSummary(module->DataFolder(), pages, timing, report);
    } else {
        PrintField("Pages stored:", std::to_string(pages));
        PrintField("Search timing:", StatusHtmlToText(timing));
        std::string reportText = StatusHtmlToText(ReadableCheckColumns(report));
        if (!reportText.empty()) std::printf("\n%s\n", ShownText(reportText, true).c_str());
    }
    std::fflush(stdout);
    context.TakeModuleLog();  // the summary shows what was logged
    const std::string unreadable = context.StoreUnreadable();
    if (!unreadable.empty())
        return context.Fail(
            kExitFailure,
            "the store could not be read, so the figures above are short: " + unreadable);
    return kExitOk;
}

}  // namespace

std::vector<Command> StatusCommands() {
    return {
        {"status",
         "show the stored pages, storage, dictionaries and errors",
         "Usage: pathmere status [--dictionaries] [--checks] [--errors] [--raw]\n"
         "\n"
         "Without options, a summary: the pages stored, the number of dictionaries,\n"
         "the storage they take, the errors the module logged in this run, the\n"
         "average search time (of every search on this data folder, from the browser\n"
         "and the command line) and the data folder in use. The options show the\n"
         "parts of the status report\n"
         "that the status page shows, for this run only (the StatusReport setting is\n"
         "not changed):\n"
         "\n"
         "Options:\n"
         "  --dictionaries    the table of stored dictionaries and the storage line\n"
         "  --checks          the table with its check columns: each dictionary's\n"
         "                    page-name file, its pages without a name, page numbers\n"
         "                    that only words carry and pages that no word carries\n"
         "  --errors          the errors the module logged\n"
         "  --raw             print the page count, the timing text and the report's\n"
         "                    HTML as the module gives them, one after the other\n"
         "  --report-bits N   for developers: the report's StatusReport bits N\n"
         "                    (1 errors, 2 table, 16 check columns) for this run\n",
         {{"raw", false},
          {"dictionaries", false},
          {"checks", false},
          {"errors", false},
          {"report-bits", true}},
         RunStatus},
    };
}
