// "register" and "unregister": the module's own registration entry points,
// as an installer calls them.
#include <cstdio>

#include "apps/pathmere/command.h"
#include "apps/pathmere/shown_text.h"

namespace {

int Run(CCommandContext& context, bool registering) {
    if (!context.Args().operands.empty()) return context.Fail(kExitUsage, "takes no operands");
    CModule* module = context.Module();
    if (!module) return kExitFailure;
    HRESULT hr = registering ? module->RegisterServer() : module->UnregisterServer();
    context.ReportModuleLog();
    if (FAILED(hr)) {
        char code[16];
        std::snprintf(code, sizeof code, "0x%08X", static_cast<unsigned>(hr));
        return context.Fail(
            kExitFailure,
            std::string(registering ? "registration" : "unregistration") + " failed: " + code);
    }
    std::printf("%s %s\n", registering ? "Registered" : "Unregistered",
                ShownText(module->Path()).c_str());
    return kExitOk;
}

int RunRegister(CCommandContext& context) { return Run(context, true); }
int RunUnregister(CCommandContext& context) { return Run(context, false); }

}  // namespace

std::vector<Command> RegistrationCommands() {
    return {
        {"register",
         "register the module's classes for the browser",
         "Usage: pathmere register\n"
         "\n"
         "Runs the module's DllRegisterServer: writes the registration of the browser\n"
         "helper object, the toolbar and the scripting object into the user's\n"
         "registry (under $XDG_CONFIG_HOME/pathmere), naming this module file.\n",
         {},
         RunRegister},
        {"unregister",
         "remove the module's registration",
         "Usage: pathmere unregister\n"
         "\n"
         "Runs the module's DllUnregisterServer: removes what 'register' wrote.\n",
         {},
         RunUnregister},
    };
}
