// Windows: creation and destruction, parents, rectangles, visibility, window
// longs, text, the default procedure and keyboard focus.
//
// Every window belongs to the thread that created it: its posted messages and
// timers go to that thread's queue, only that thread may destroy it or give it
// the focus. Every other function may be called from any thread; they take
// the layer's lock only to read or change the window's record and never hold
// it while a window procedure runs, so procedures may create, destroy and send
// messages to windows freely.
//
// A handle stays invalid once its window is destroyed: handle values are
// never reused, and every function checks the handle against the live
// windows, answering 0, FALSE or nullptr for a stale or made-up handle.
//
// Coordinates: a window's position is relative to its parent's client area
// (to the screen for a window without parent). Windows have no frame: the
// client area is the whole window.
#pragma once

#include "platform/window/window_types.h"

// Creates a window of a registered class. Sends WM_NCCREATE and WM_CREATE
// (lParam: a CREATESTRUCT whose lpCreateParams is createParam), then WM_SIZE.
// menuOrId is the child identifier of a child window (GWLP_ID). Fails with
// nullptr when the class is unknown, a child window has no valid parent, the
// parent is being destroyed, WM_NCCREATE answers FALSE or WM_CREATE answers −1.
HWND CreateWindowEx(DWORD exStyle, LPCSTR className, LPCSTR windowName, DWORD style, int x, int y,
                    int width, int height, HWND parent, HMENU menuOrId, HINSTANCE instance,
                    LPVOID createParam);

// Destroys a window and its descendants: WM_DESTROY goes to the window first
// and then to its children (so a window's children still exist while it
// handles WM_DESTROY); WM_NCDESTROY goes to the children first and to the
// window last. Timers, queued messages and the focus of destroyed windows go
// with them. FALSE for a stale handle, a window already being destroyed, or a
// caller that is not the window's thread.
BOOL DestroyWindow(HWND window);

BOOL IsWindow(HWND window);

// The parent; nullptr for a window without parent or a stale handle.
HWND GetParent(HWND window);
// Moves a window under a new parent (nullptr: no parent). Returns the old
// parent, or nullptr without change when either handle is stale or the new
// parent is the window itself or one of its descendants.
HWND SetParent(HWND window, HWND newParent);
// The next child of parent (nullptr: the windows without parent) after
// childAfter (nullptr: from the first), in creation order, whose class name
// (when given) and window text (when given) match.
HWND FindWindowEx(HWND parent, HWND childAfter, LPCSTR className, LPCSTR windowName);

// Client rectangle: 0, 0, width, height.
BOOL GetClientRect(HWND window, RECT* rect);
// Window rectangle in screen coordinates (the parents' positions added up).
BOOL GetWindowRect(HWND window, RECT* rect);
// Sets position and size (negative sizes count as 0); sends WM_SIZE when the
// size changes. repaint is accepted and has nothing to do without a screen.
BOOL MoveWindow(HWND window, int x, int y, int width, int height, BOOL repaint);

// SW_HIDE clears WS_VISIBLE, every other command sets it. Returns whether the
// window was visible before.
BOOL ShowWindow(HWND window, int command);
// Whether the window's own WS_VISIBLE style is set.
BOOL IsWindowVisible(HWND window);

// GWLP_WNDPROC, GWLP_HINSTANCE, GWLP_ID, GWL_STYLE, GWL_EXSTYLE, GWLP_USERDATA,
// or a byte offset into the window's extra bytes. 0 for a stale handle or an
// index out of range.
LONG_PTR GetWindowLongPtr(HWND window, int index);
// Returns the previous value; 0 without change for a stale handle, an index
// out of range or a null procedure.
LONG_PTR SetWindowLongPtr(HWND window, int index, LONG_PTR value);

// Window text through WM_SETTEXT, WM_GETTEXT and WM_GETTEXTLENGTH, so that a
// control answers with its own text.
BOOL SetWindowText(HWND window, LPCSTR text);
// Copies at most size − 1 characters and a terminating zero; returns the count.
int GetWindowText(HWND window, LPSTR buffer, int size);
int GetWindowTextLength(HWND window);

// Default processing: WM_NCCREATE stores the window text from the
// CREATESTRUCT, WM_SETTEXT / WM_GETTEXT / WM_GETTEXTLENGTH keep the text,
// WM_SETFONT / WM_GETFONT keep the font, WM_CLOSE destroys the window; every
// other message answers 0.
LRESULT DefWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
// Calls procedure (0 when it is null): how a superclass or subclass procedure
// passes a message on to the procedure it replaced.
LRESULT CallWindowProc(WNDPROC procedure, HWND window, UINT message, WPARAM wParam, LPARAM lParam);

// Keyboard focus, one window per thread. SetFocus sends WM_KILLFOCUS (wParam:
// the new focus) to the old focus window and WM_SETFOCUS (wParam: the old
// one) to the new; it returns the old focus window. It fails with nullptr and
// no change for a stale handle or a window of another thread. SetFocus of
// nullptr removes the focus.
HWND SetFocus(HWND window);
HWND GetFocus();
