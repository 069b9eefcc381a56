// The module's load and unload handlers (ELF constructor and destructor) and
// its exported entry points. Only libpathmere.so contains this file; tests
// and programs that link the module's code statically build the context with
// BuildRuntimeContext instead.
#include <string>

#include "host/runtime_context.h"
#include "platform/module_path.h"

namespace {

bool g_moduleAccepted = false;

__attribute__((constructor)) void OnProcessAttach() {
    if (IsRefusedHost(HostExecutablePath())) return;  // refused silently: no context, no data
    std::string folder = ModuleFolderOf(ModuleFilePath(reinterpret_cast<const void*>(&OnProcessAttach)));
    g_moduleAccepted = BuildRuntimeContext(folder);
}

__attribute__((destructor)) void OnProcessDetach() {
    if (!g_moduleAccepted) return;
    ReleaseRuntimeContext();
}

}  // namespace

// Whether the load handler accepted this process and built the context.
extern "C" __attribute__((visibility("default"))) int PathmereModuleAccepted() {
    return g_moduleAccepted ? 1 : 0;
}
