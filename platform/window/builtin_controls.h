// Internal to platform/window: the procedures and class records of the
// built-in controls, for the class table that registers them at first use.
#pragma once

#include <vector>

#include "platform/window/window_types.h"

LRESULT ToolbarControlProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
LRESULT EditControlProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

// "ToolbarWindow32" and "EDIT", ready for registration.
std::vector<WNDCLASS> BuiltInWindowClasses();
