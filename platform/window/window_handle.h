// The window handle of Pathmere's headless window layer: an opaque pointer to
// a window object that only the window layer defines. Null is "no window".
#pragma once

struct WindowObject;
using HWND = WindowObject*;
