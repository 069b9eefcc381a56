// Stock drawing objects and cursors: opaque handles that windows store (the
// class background and cursor, the font of WM_SETFONT). Nothing is drawn.
#pragma once

#include "platform/window/window_types.h"

// GetStockObject indexes.
constexpr int WHITE_BRUSH = 0;
constexpr int NULL_BRUSH = 5;
constexpr int SYSTEM_FONT = 13;
constexpr int DEFAULT_GUI_FONT = 17;

// Cursor names for LoadCursor.
inline const LPCSTR IDC_ARROW = MAKEINTRESOURCE(32512);
inline const LPCSTR IDC_IBEAM = MAKEINTRESOURCE(32513);

// A fixed handle per stock index 0..19; nullptr for any other index.
HGDIOBJ GetStockObject(int index);
// The system cursors IDC_ARROW and IDC_IBEAM (instance nullptr); else nullptr.
HCURSOR LoadCursor(HINSTANCE instance, LPCSTR name);
