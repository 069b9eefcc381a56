// The module's C exports that the programs resolve by name, as
// function-pointer types taken from their declarations (host/host_exports.h).
// The module defines them; the programs never link them, they look them up
// in the loaded library.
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
    decltype(&PathmerePostMessage) postMessage;
    decltype(&PathmerePumpMessages) pumpMessages;
    decltype(&PathmereMillisecondsUntilNextTimer) millisecondsUntilNextTimer;
    decltype(&PathmereClickToolbarButton) clickToolbarButton;
    decltype(&PathmereSetWindowText) setWindowText;
    decltype(&PathmereGetWindowText) getWindowText;
    decltype(&PathmereGetWindowTextLength) getWindowTextLength;
    decltype(&PathmereWaitForIndexing) waitForIndexing;
    decltype(&PathmereGatherIndexing) gatherIndexing;
    decltype(&PathmereCompactStore) compactStore;
    decltype(&PathmereGetSearchState) getSearchState;
    decltype(&PathmereSetSearchState) setSearchState;
    decltype(&PathmereSetStatusReport) setStatusReport;
    decltype(&PathmereCopyErrorLog) copyErrorLog;
    decltype(&PathmereListDamagedRecords) listDamagedRecords;
    decltype(&PathmereDropDamagedRecords) dropDamagedRecords;
    decltype(&PathmereSearchBoxText) searchBoxText;
    decltype(&PathmereCheckStore) checkStore;
    decltype(&PathmereFindEveryPage) findEveryPage;
    decltype(&PathmereFindRanked) findRanked;
    decltype(&PathmereStoreFootprint) storeFootprint;
};
