// Messages and timers: SendMessage calls a window's procedure at once on the
// calling thread; PostMessage queues a message for the thread that created
// the window; GetMessage / PeekMessage take them from the calling thread's
// queue, DispatchMessage hands one to its window's procedure.
//
// Order within one thread's queue: posted messages first in posting order,
// then WM_QUIT once PostQuitMessage was called, then WM_TIMER of a due timer.
// A timer's WM_TIMER is made when it is taken: a timer that fell behind by
// several periods yields one WM_TIMER, and the next one is due a full period
// after it was taken. KillTimer removes a pending tick as well.
//
// Time: timers run on the layer's clock, milliseconds of the monotonic clock
// by default. Tests may switch to a manual clock that only moves when told.
//
// All functions are safe for concurrent use; the queue functions act on the
// calling thread's own queue.
#pragma once

#include <cstdint>

#include "platform/window/window_types.h"

// Calls the window's procedure synchronously on the calling thread and
// returns its answer; 0 for a stale handle.
LRESULT SendMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

// Queues a message for the window's thread (a null window: for the calling
// thread itself). FALSE for a stale handle, a window whose thread has ended,
// or a queue already holding 10000 messages.
BOOL PostMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
// Makes the calling thread's GetMessage answer 0 (WM_QUIT, wParam exitCode)
// once its posted messages are taken.
void PostQuitMessage(int exitCode);

// Waits for the next message of the calling thread that matches the filter:
// window nullptr for all, (HWND)-1 for thread messages only, else that window;
// messages minMessage..maxMessage, or all when both are 0. Returns 1, 0 for
// WM_QUIT, −1 for a missing record or a stale filter window.
BOOL GetMessage(MSG* message, HWND window, UINT minMessage, UINT maxMessage);
// As GetMessage without waiting: TRUE when a message was found. PM_REMOVE
// takes it from the queue, PM_NOREMOVE leaves it there.
BOOL PeekMessage(MSG* message, HWND window, UINT minMessage, UINT maxMessage, UINT removeFlags);

// For WM_KEYDOWN of a key that types a character, queues WM_CHAR with that
// character ahead of every other queued message. Letters type lower case (no
// modifier state is kept); digits, space, Backspace (8), Tab (9), Return (13)
// and Escape (27) type themselves. TRUE when a WM_CHAR was queued.
BOOL TranslateMessage(const MSG* message);
// Hands a message to its window's procedure, or WM_TIMER of a timer with a
// timer procedure to that procedure; returns the answer. 0 for a stale window.
LRESULT DispatchMessage(const MSG* message);

// One pass of a message loop without waiting: translates and dispatches every
// queued message and every due timer of the calling thread, including those
// that arrive meanwhile, and leaves WM_QUIT in place. Returns the number of
// messages dispatched.
int PumpWaitingMessages();

// Starts or restarts a timer that delivers WM_TIMER (wParam: timerId) every
// period milliseconds (clamped to USER_TIMER_MINIMUM..USER_TIMER_MAXIMUM)
// through the queue of the window's thread. With a null window the timer
// belongs to the calling thread and gets a new identifier unless timerId
// names one of its timers. Returns the identifier (1 for a window timer with
// identifier 0), 0 for a stale window.
UINT_PTR SetTimer(HWND window, UINT_PTR timerId, UINT periodMs, TIMERPROC procedure);
// Stops a timer. FALSE when there is no such timer.
BOOL KillTimer(HWND window, UINT_PTR timerId);
// Milliseconds until the calling thread's next timer is due (0 when one is
// due now), or −1 when it has none: a host's wait limit between pumps.
int64_t MillisecondsUntilNextTimer();

// The layer's clock. UseManualWindowClock freezes it at its current reading;
// from then on only AdvanceWindowClock moves it (and wakes waiting
// GetMessage calls). UseRealWindowClock returns to the monotonic clock.
int64_t WindowClockNow();
void UseManualWindowClock();
void AdvanceWindowClock(int64_t milliseconds);
void UseRealWindowClock();
