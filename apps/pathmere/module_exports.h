// The module's C exports that the command line resolves by name, as
// function-pointer types taken from their declarations (host/host_exports.h).
// The module defines them; the command line never links them, it looks them
// up in the loaded library.
#pragma once

#include "host/host_exports.h"

struct PathmereExports {
    decltype(&DllGetClassObject) getClassObject;
    decltype(&DllRegisterServer) registerServer;
    decltype(&DllUnregisterServer) unregisterServer;
    decltype(&PathmereModuleAccepted) moduleAccepted;
    decltype(&PathmereDataFolder) dataFolder;
    decltype(&PathmereCreateHostWindow) createHostWindow;
    decltype(&PathmereDestroyWindow) destroyWindow;
    decltype(&PathmereFindWindowEx) findWindowEx;
    decltype(&PathmereSendMessage) sendMessage;
    decltype(&PathmerePumpMessages) pumpMessages;
    decltype(&PathmereSetWindowText) setWindowText;
    decltype(&PathmereGetWindowText) getWindowText;
    decltype(&PathmereGetWindowTextLength) getWindowTextLength;
    decltype(&PathmereWaitForIndexing) waitForIndexing;
    decltype(&PathmereGetSearchState) getSearchState;
    decltype(&PathmereSetSearchState) setSearchState;
    decltype(&PathmereSetStatusReport) setStatusReport;
    decltype(&PathmereCopyErrorLog) copyErrorLog;
    decltype(&PathmereSearchBoxText) searchBoxText;
};
