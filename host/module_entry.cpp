// The module's load and unload handlers (ELF constructor and destructor) and
// its exported entry points. Only libpathmere.so contains this file; tests
// and programs that link the module's code statically build the context with
// BuildRuntimeContext instead.
#include <string>

#include "browser/indexing_worker.h"
#include "host/class_factory.h"
#include "host/host_exports.h"
#include "host/registration.h"
#include "host/runtime_context.h"
#include "platform/module_path.h"
#include "services/module_lock.h"
#include "services/type_library.h"

namespace {

bool g_moduleAccepted = false;

__attribute__((constructor)) void OnProcessAttach() {
    if (IsRefusedHost(HostExecutablePath())) return;  // refused silently: no context, no data
    std::string folder =
        ModuleFolderOf(ModuleFilePath(reinterpret_cast<const void*>(&OnProcessAttach)));
    g_moduleAccepted = BuildRuntimeContext(folder);
}

__attribute__((destructor)) void OnProcessDetach() {
    if (!g_moduleAccepted) return;
    // The COM server's part: the cached class objects, and the type
    // information once no object can use it any more.
    ReleaseModuleClassObjects();
    if (ModuleLockCount() == 0) ReleaseTypeLibrary();
    ReleaseRuntimeContext();
}

std::string ThisModulePath() {
    return ModuleFilePath(reinterpret_cast<const void*>(&OnProcessAttach));
}

}  // namespace

// Whether the load handler accepted this process and built the context.
extern "C" PATHMERE_EXPORT int PathmereModuleAccepted() { return g_moduleAccepted ? 1 : 0; }

// The module stays loaded while anything it made is in use: objects, class
// objects held by clients, server locks, and indexing workers, which run
// module code on their own threads.
extern "C" PATHMERE_EXPORT HRESULT DllCanUnloadNow() {
    return ModuleLockCount() == 0 && RunningIndexWorkers() == 0 ? S_OK : S_FALSE;
}

extern "C" PATHMERE_EXPORT HRESULT DllGetClassObject(REFCLSID clsid, REFIID riid, void** object) {
    if (object != nullptr) *object = nullptr;
    if (!g_moduleAccepted) return CLASS_E_CLASSNOTAVAILABLE;  // an inert module serves nothing
    return GetModuleClassObject(clsid, riid, object);
}

extern "C" PATHMERE_EXPORT HRESULT DllRegisterServer() { return RegisterServer(ThisModulePath()); }

extern "C" PATHMERE_EXPORT HRESULT DllUnregisterServer() { return UnregisterServer(); }
