// The window handle: an opaque reference to one window of the window layer.
#pragma once

struct WindowObject;
using HWND = WindowObject*;
