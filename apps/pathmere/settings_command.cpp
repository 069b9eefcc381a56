// "settings": how long pages are kept and how many search terms are
// remembered, read and changed through the module's scripting object as the
// status page does (they live in the user's settings).
#include <cstdio>

#include "apps/common/kiv_client.h"
#include "apps/pathmere/command.h"
#include "apps/pathmere/shown_text.h"
#include "services/public_names.h"

namespace {

// Reads a setting's number; outside its range, fails with the message the
// status page's scripting object gives for it.
bool ParseSetting(const Arguments& args, const char* option, const CacheSettingRange& range,
                  int64_t* value, std::string* error) {
    const std::string& text = *args.Value(option);
    if (ParseNumber(text, range.low, range.high, option, value, error)) return true;
    *error = CacheSettingRefusal(range, text);
    return false;
}

int Show(CCommandContext& context, CModule& module, CKivClient& kiv) {
    std::string error, version;
    int32_t days = 0, terms = 0;
    if (!kiv.CallLong("get_cache_days", &days, &error) ||
        !kiv.CallLong("get_cache_terms", &terms, &error) ||
        !kiv.CallText("get_version", &version, &error))
        return context.Fail(kExitFailure, error);
    std::printf("cache days:   %d\n", days);
    std::printf("cache terms:  %d\n", terms);
    std::printf("data folder:  %s\n", ShownText(module.DataFolder()).c_str());
    std::printf("module:       %s (version %s)\n", ShownText(module.Path()).c_str(),
                ShownText(version).c_str());
    return kExitOk;
}

int RunSettings(CCommandContext& context) {
    const Arguments& args = context.Args();
    std::string action = args.operands.empty() ? "show" : args.operands[0];
    if ((action != "show" && action != "set") || args.operands.size() > 1)
        return context.Fail(kExitUsage,
                            "use 'settings show' or 'settings set --cache-days N --cache-terms N'");
    bool setDays = args.Value("cache-days") != nullptr,
         setTerms = args.Value("cache-terms") != nullptr;
    if (action == "show" && (setDays || setTerms))
        return context.Fail(kExitUsage, "--cache-days and --cache-terms go with 'settings set'");
    if (action == "set" && !setDays && !setTerms)
        return context.Fail(kExitUsage, "give --cache-days N, --cache-terms N or both");
    int64_t days = 0, terms = 0;
    std::string error;
    if (setDays && !ParseSetting(args, "cache-days", kCacheDaysRange, &days, &error))
        return context.Fail(kExitUsage, error);
    if (setTerms && !ParseSetting(args, "cache-terms", kCacheTermsRange, &terms, &error))
        return context.Fail(kExitUsage, error);

    CModule* module = context.Module();
    if (!module) return kExitFailure;
    CKivClient kiv;
    if (!kiv.Create(*module, &error)) return context.Fail(kExitFailure, error);
    if (action == "set") {
        // Each setter writes only its own value: a change another process
        // made to the other one is kept.
        if ((setDays && !kiv.CallWithLong("set_cache_days", static_cast<int32_t>(days), &error)) ||
            (setTerms && !kiv.CallWithLong("set_cache_terms", static_cast<int32_t>(terms), &error)))
            return context.FailedWork("the settings were not saved");
    }
    const int shown = Show(context, *module, kiv);
    context.ReportModuleLog();  // a damaged settings file, and its copy
    return shown;
}

}  // namespace

std::vector<Command> SettingsCommands() {
    return {
        {"settings",
         "show or change how long pages and search terms are kept",
         "Usage: pathmere settings [show]\n"
         "       pathmere settings set [--cache-days N] [--cache-terms N]\n"
         "\n"
         "Shows the user's settings (cache days: how long a page is kept; cache terms:\n"
         "how many search texts are remembered), the data folder and the module; 'set'\n"
         "changes one or both and shows the result.\n"
         "\n"
         "Options of set:\n"
         "  --cache-days N   keep pages N days (0 to 24855)\n"
         "  --cache-terms N  remember N search texts (0 or more)\n",
         {{"cache-days", true}, {"cache-terms", true}},
         RunSettings},
    };
}
