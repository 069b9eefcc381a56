// The module's C exports that the command line resolves by name, as
// function-pointer types. The module defines them with C linkage; the
// command line never links them, it looks them up in the loaded library.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/com/com_base.h"
#include "platform/window/window_types.h"

// The search state of one toolbar window, as PathmereGetSearchState gives it
// and PathmereSetSearchState takes it. Texts are 8-bit (the module's code
// page), zero-terminated; what Get gives stays valid until the toolbar's
// state changes.
struct PathmereSearchState {
    uint32_t bucketNumber;
    int32_t ordinal;
    int32_t maskNumber;
    int32_t phase;
    const char* searchText;
    const char* foundAddress;
    const char* currentAddress;
};

struct PathmereExports {
    // The entry points of an in-process server.
    HRESULT (*getClassObject)(REFCLSID clsid, REFIID iid, void** object);
    HRESULT (*registerServer)();
    HRESULT (*unregisterServer)();
    // 1 when the module's load handler accepted this process.
    int (*moduleAccepted)();
    // g_dataFolder.
    const char* (*dataFolder)();
    // The window layer, for the calling thread.
    HWND (*createHostWindow)(int width, int height);
    BOOL (*destroyWindow)(HWND window);
    HWND (*findWindowEx)
    (HWND parent, HWND childAfter, const char* className, const char* windowName);
    LRESULT (*sendMessage)(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
    void (*pumpMessages)();
    BOOL (*setWindowText)(HWND window, const char* text);
    int (*getWindowText)(HWND window, char* buffer, int size);
    int (*getWindowTextLength)(HWND window);
    // Indexing: returns when no page job is waiting or running.
    void (*waitForIndexing)();
    // The toolbar's search state.
    int (*getSearchState)(HWND toolbar, PathmereSearchState* state);
    int (*setSearchState)(HWND toolbar, const PathmereSearchState* state);
    // g_settings.StatusReport of this process.
    void (*setStatusReport)(int32_t bits);
    // Copies the error log into buffer (at most capacity − 1 bytes and a zero);
    // returns the log's whole length.
    size_t (*copyErrorLog)(char* buffer, size_t capacity);
};
