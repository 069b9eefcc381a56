// "register" and "unregister": the module's own registration entry points
// (the browser host manifests and the module's classes), as an installer
// calls them.
#include <cstdio>

#include "apps/pathmere/command.h"
#include "apps/pathmere/shown_text.h"

namespace {

// Shared by both commands; registering selects RegisterServer or UnregisterServer. A null module
// returns a failure with no message of its own. The module log is reported before hr is checked,
// so it appears even when the call failed. On success, the module's path is printed.
int Run(CCommandContext& context, bool registering) {
    if (!context.Args().operands.empty()) return context.Fail(kExitUsage, "takes no operands");
    CModule* module = context.Module();
    if (!module) return kExitFailure;
    HRESULT hr = registering ? module->RegisterServer() : module->UnregisterServer();
    context.ReportModuleLog();
    if (FAILED(hr)) {
        char code[16];
        // Any FAILED HRESULT is shown as its 32 bits, in eight hexadecimal digits after "0x".
        std::snprintf(code, sizeof code, "0x%08X", static_cast<unsigned>(hr));
        return context.Fail(
            kExitFailure,
            std::string(registering ? "registration" : "unregistration") + " failed: " + code);
    }
    std::printf("%s %s\n", registering ? "Registered" : "Unregistered",
                ShownText(module->Path()).c_str());
    return kExitOk;
}

// Thin entry points for the command table, fixing the direction.
int RunRegister(CCommandContext& context) { return Run(context, true); }
int RunUnregister(CCommandContext& context) { return Run(context, false); }

}  // namespace

// Both commands have an empty option list, and Run refuses operands, so they take no arguments at
// all.
std::vector<Command> RegistrationCommands() {
    return {
        {"register",
         "register the module's classes for the browser",
         "Usage: pathmere register\n"
         "\n"
         "Makes Pathmere known to the browsers of this user, as the installer does\n"
         "(tools/install runs it): writes the browser host manifest\n"
         "com.pathmere.host.json, which names pathmere-host beside this module and\n"
         "lets only Pathmere's extension start it, for each browser:\n"
         "\n"
         "  Chromium  $XDG_CONFIG_HOME/chromium/NativeMessagingHosts/\n"
         "  Chrome    $XDG_CONFIG_HOME/google-chrome/NativeMessagingHosts/\n"
         "  Firefox   ~/.mozilla/native-messaging-hosts/\n"
         "\n"
         "($XDG_CONFIG_HOME is ~/.config unless set.) It also records the module's\n"
         "classes in Pathmere's own registry files under $XDG_CONFIG_HOME/pathmere.\n"
         "A browser started with --user-data-dir reads its manifests from that\n"
         "profile's NativeMessagingHosts folder instead: copy the file there.\n",
         {},
         RunRegister},
        {"unregister",
         "remove the module's registration",
         "Usage: pathmere unregister\n"
         "\n"
         "Removes what 'register' wrote: the browser host manifests of Chromium,\n"
         "Chrome and Firefox, and the module's classes in Pathmere's registry files.\n"
         "The stored pages and settings stay.\n",
         {},
         RunUnregister},
    };
}
