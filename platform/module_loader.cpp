/*
 * Wraps dlopen, dlsym and dlclose: the handle LoadSharedModule returns is what the other two take,
 * and both accept a null handle without calling the loader.
 */
#include "platform/module_loader.h"

#include <dlfcn.h>

void* LoadSharedModule(const std::string& path, std::string* error) {
    void* module = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (module == nullptr && error != nullptr) {
        // dlerror can return null, so a fixed text stands in when the loader gives no message.
        const char* message = dlerror();
        *error = message ? message : "unknown error";
    }
    return module;
}

void* SharedModuleSymbol(void* module, const char* name) { return module ? dlsym(module, name) : nullptr; }

void UnloadSharedModule(void* module) {
    if (module) dlclose(module);
}
