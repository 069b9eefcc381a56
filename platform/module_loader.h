// Loading a shared module at run time, as a host loads libpathmere.so.
#pragma once

#include <string>

// Loads the module (symbols resolved now, kept local to it). Null on failure,
// with the loader's message in *error when given.
void* LoadSharedModule(const std::string& path, std::string* error = nullptr);
// The address of an exported symbol, or null.
void* SharedModuleSymbol(void* module, const char* name);
void UnloadSharedModule(void* module);
