// Window classes: a name that windows are created from, with the procedure
// that receives their messages, class styles, background, cursor and the
// number of extra bytes each window of the class carries.
//
// Class names are compared without regard to ASCII case and are process-wide
// (the instance handle is recorded but does not scope names). The built-in
// control classes "ToolbarWindow32" and "EDIT" exist from the first use of
// the layer.
//
// Superclassing: GetClassInfo of an existing class, change the name and the
// procedure, RegisterClass; the new procedure passes the messages it does not
// handle to the old one with CallWindowProc.
//
// All functions are safe for concurrent use from any thread.
#pragma once

#include <string>

#include "platform/window/window_types.h"

// Registers a class; the name and fields are copied. Returns its atom, or 0
// when the record, its procedure or its name is missing, an extra-byte count
// lies outside 0..1024, or a class of that name exists.
ATOM RegisterClass(const WNDCLASS* windowClass);

// Removes a class. FALSE when no such class exists or a window of it is alive.
BOOL UnregisterClass(LPCSTR className, HINSTANCE instance);

// Fills info with the class's fields (lpszClassName is className itself).
// FALSE, info untouched, when no such class exists.
BOOL GetClassInfo(HINSTANCE instance, LPCSTR className, WNDCLASS* info);

// Copies the class name of a window into buffer (at most size − 1 characters
// and a terminating zero). Returns the characters copied; 0 for a stale handle.
int GetClassName(HWND window, LPSTR buffer, int size);

// A class name that no registered class has: prefix, ":" and a number that
// this process never gave out before.
std::string MakeUniqueClassName(const char* prefix);
