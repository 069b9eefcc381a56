// The single-line edit control ("EDIT"): its text (the window text), a
// selection between an anchor and a caret, and editing by characters and
// keys.
//
// Editing: WM_CHAR with a printable character (0x20..0xFF except 0x7F)
// replaces the selection with it; other characters are ignored. WM_KEYDOWN
// edits with Backspace and Delete (the selection, else the character before
// or after the caret) and moves the caret with Left, Right, Home and End
// (collapsing a selection). EM_REPLACESEL replaces the selection with a text.
// WM_SETTEXT replaces the text and puts the caret at 0.
//
// Notifications go to the parent as WM_COMMAND(MAKEWPARAM(id, code), edit)
// with the edit's GWLP_ID: EN_CHANGE after every WM_SETTEXT and after every
// edit that changed the text (sent last, so a handler may set the text and
// selection again), EN_SETFOCUS and EN_KILLFOCUS with the focus.
//
// EM_SETSEL(start, end): positions are clamped to the text; −1 as end (or any
// position past the text) means the end; start −1 removes the selection and
// keeps the caret. The caret goes to end, which may lie before start.
// EM_GETSEL writes the lower and higher position to the DWORDs its
// parameters point at (when not null) and answers MAKELRESULT(lower, higher),
// or −1 when a position does not fit 16 bits.
// EM_LINELENGTH answers the text length; with −1, the number of unselected
// characters. EM_GETLINE copies the text into lParam's buffer, at most as many
// characters as the buffer's first WORD says, without terminating zero, and
// answers the count.
#pragma once

#include "platform/window/window_messages.h"

constexpr UINT EM_GETSEL = 0x00B0;
constexpr UINT EM_SETSEL = 0x00B1;
constexpr UINT EM_LINELENGTH = 0x00C1;
constexpr UINT EM_REPLACESEL = 0x00C2;
constexpr UINT EM_GETLINE = 0x00C4;

constexpr WORD EN_SETFOCUS = 0x0100;
constexpr WORD EN_KILLFOCUS = 0x0200;
constexpr WORD EN_CHANGE = 0x0300;

// Accepted and kept in the style; the text is never limited by a width.
constexpr DWORD ES_AUTOHSCROLL = 0x0080;
