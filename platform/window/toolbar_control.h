// The toolbar control ("ToolbarWindow32"): a row of buttons with command
// identifiers, images from added bitmaps, states, styles and texts from the
// toolbar's string list.
//
// Layout: buttons sit in one row from the indent (TB_SETINDENT) to the right,
// each kToolbarButtonWidth × kToolbarButtonHeight pixels; a separator is as
// wide as its iBitmap, or 8 pixels when that is 0; hidden buttons take no
// room. Texts are not measured (nothing is drawn), so a text does not widen
// its button, and buttons do not wrap.
//
// Commands: a button pressed and released with the left mouse button
// (WM_LBUTTONDOWN and WM_LBUTTONUP over the same enabled button) sends
// WM_COMMAND(MAKEWPARAM(id, BN_CLICKED), toolbar) to the toolbar's notify
// window: the parent it was created with, or the window of TB_SETPARENT.
//
// Strings (TB_ADDSTRINGA) come from a list of zero-terminated texts ended by
// an empty one; string resources (wParam non-zero) are not supported (−1).
// TB_ADDBUTTONSA reads an array of TBBUTTON records of this layer's layout
// whatever size TB_BUTTONSTRUCTSIZE announced; iString is an index into the
// string list. TB_SETEXTENDEDSTYLE replaces the whole extended style.
#pragma once

#include "platform/window/window_messages.h"

// Toolbar messages.
constexpr UINT TB_ENABLEBUTTON = WM_USER + 1;
constexpr UINT TB_CHECKBUTTON = WM_USER + 2;
constexpr UINT TB_PRESSBUTTON = WM_USER + 3;
constexpr UINT TB_HIDEBUTTON = WM_USER + 4;
constexpr UINT TB_ISBUTTONENABLED = WM_USER + 9;
constexpr UINT TB_ISBUTTONCHECKED = WM_USER + 10;
constexpr UINT TB_ISBUTTONPRESSED = WM_USER + 11;
constexpr UINT TB_ISBUTTONHIDDEN = WM_USER + 12;
constexpr UINT TB_SETSTATE = WM_USER + 17;
constexpr UINT TB_GETSTATE = WM_USER + 18;
constexpr UINT TB_ADDBITMAP = WM_USER + 19;
constexpr UINT TB_ADDBUTTONSA = WM_USER + 20;
constexpr UINT TB_DELETEBUTTON = WM_USER + 22;
constexpr UINT TB_GETBUTTON = WM_USER + 23;
constexpr UINT TB_BUTTONCOUNT = WM_USER + 24;
constexpr UINT TB_COMMANDTOINDEX = WM_USER + 25;
constexpr UINT TB_ADDSTRINGA = WM_USER + 28;
constexpr UINT TB_GETITEMRECT = WM_USER + 29;
constexpr UINT TB_BUTTONSTRUCTSIZE = WM_USER + 30;
constexpr UINT TB_SETPARENT = WM_USER + 37;
constexpr UINT TB_SETINDENT = WM_USER + 47;
constexpr UINT TB_SETMAXTEXTROWS = WM_USER + 60;
constexpr UINT TB_GETTEXTROWS = WM_USER + 61;
constexpr UINT TB_SETEXTENDEDSTYLE = WM_USER + 84;
constexpr UINT TB_GETEXTENDEDSTYLE = WM_USER + 85;
constexpr UINT TB_GETSTRINGA = WM_USER + 92;
// The 8-bit text forms are the only ones.
constexpr UINT TB_ADDBUTTONS = TB_ADDBUTTONSA;
constexpr UINT TB_ADDSTRING = TB_ADDSTRINGA;
constexpr UINT TB_GETSTRING = TB_GETSTRINGA;

// Toolbar window styles and common control styles.
constexpr DWORD TBSTYLE_TOOLTIPS = 0x0100;
constexpr DWORD TBSTYLE_WRAPABLE = 0x0200;
constexpr DWORD TBSTYLE_FLAT = 0x0800;
constexpr DWORD TBSTYLE_LIST = 0x1000;
constexpr DWORD TBSTYLE_CUSTOMERASE = 0x2000;
constexpr DWORD TBSTYLE_TRANSPARENT = 0x8000;
constexpr DWORD CCS_TOP = 0x0001;
constexpr DWORD CCS_NORESIZE = 0x0004;
constexpr DWORD CCS_NOPARENTALIGN = 0x0008;
constexpr DWORD CCS_NODIVIDER = 0x0040;

// Extended styles.
constexpr DWORD TBSTYLE_EX_MIXEDBUTTONS = 0x0008;

// Button states (fsState).
constexpr BYTE TBSTATE_CHECKED = 0x01;
constexpr BYTE TBSTATE_PRESSED = 0x02;
constexpr BYTE TBSTATE_ENABLED = 0x04;
constexpr BYTE TBSTATE_HIDDEN = 0x08;

// Button styles (fsStyle).
constexpr BYTE BTNS_BUTTON = 0x00;
constexpr BYTE BTNS_SEP = 0x01;
constexpr BYTE BTNS_CHECK = 0x02;
constexpr BYTE TBSTYLE_BUTTON = BTNS_BUTTON;
constexpr BYTE TBSTYLE_SEP = BTNS_SEP;

// Notification code of a button command.
constexpr WORD BN_CLICKED = 0;

// Standard bitmaps: TBADDBITMAP{HINST_COMMCTRL, IDB_STD_SMALL_COLOR} adds the
// kStandardImageCount standard images; these are indexes among them.
inline HINSTANCE const HINST_COMMCTRL = reinterpret_cast<HINSTANCE>(static_cast<intptr_t>(-1));
constexpr UINT_PTR IDB_STD_SMALL_COLOR = 0;
constexpr UINT_PTR IDB_STD_LARGE_COLOR = 1;
constexpr int kStandardImageCount = 15;
constexpr int STD_DELETE = 5;
constexpr int STD_PROPERTIES = 10;
constexpr int STD_FIND = 12;

// Button size in pixels.
constexpr int kToolbarButtonWidth = 24;
constexpr int kToolbarButtonHeight = 22;

// One button for TB_ADDBUTTONSA and TB_GETBUTTON.
struct TBBUTTON {
    int iBitmap;
    int idCommand;
    BYTE fsState;
    BYTE fsStyle;
    BYTE bReserved[6];
    DWORD_PTR dwData;
    INT_PTR iString;
};

// Images for TB_ADDBITMAP (wParam: number of images in a bitmap of the
// caller's own; the standard bitmaps bring their own count).
struct TBADDBITMAP {
    HINSTANCE hInst;
    UINT_PTR nID;
};

// Presses and releases the button with commandId at the middle of its item
// rectangle, as a left mouse click does. FALSE when the window is not a
// toolbar or has no visible button with that identifier. The toolbar's thread.
BOOL ClickToolbarButton(HWND toolbar, int commandId);
