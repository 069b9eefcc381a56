// Registering and unregistering the module: what DllRegisterServer and
// DllUnregisterServer do. The entries (docs/registration.md) are the registry
// scripts of the two served classes (resources 101 for Trove, 104 for Kiv),
// the type library's entries, the toolbar value under HKEY_LOCAL_MACHINE
// "Software\Microsoft\Internet Explorer\Toolbar", Kiv's component
// categories, and, as the discovery entries browsers on Linux really read,
// the native-messaging host manifests. Safe for concurrent use.
#pragma once

#include <string>

#include "host/registry_script.h"

// The key under which the browser looks for toolbars.
extern const char* const kToolbarKeyPath;

// The registry scripts, with %MODULE% for the module file.
RegistryScript TroveRegistryScript();        // resource 101
RegistryScript KivRegistryScript();          // resource 104
RegistryScript TypeLibraryRegistryScript();  // the type library and its interfaces

// Registers everything for the module file at modulePath (its folder holds
// pathmere-host). A failed category step beeps and registration goes on.
// Returns the result of the registry scripts, or, when they succeeded, that
// of writing the manifests.
HRESULT RegisterServer(const std::string& modulePath);
// Removes what RegisterServer wrote, except the two component categories
// and the keys other software shares. Returns the result of the registry
// scripts, or, when they succeeded, that of removing the manifests.
HRESULT UnregisterServer();
