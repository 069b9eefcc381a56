// Sending, posting, taking and dispatching messages; the non-blocking pump.
#include "platform/window/message_queue.h"

#include <chrono>

#include "platform/window/window_messages.h"
#include "platform/window/window_system.h"

namespace {

// A filter value that selects only messages posted without a window, as PostMessage with a null
// window makes them.
const HWND kThreadMessagesOnly = reinterpret_cast<HWND>(static_cast<intptr_t>(-1));

bool WindowMatches(HWND messageWindow, HWND filter) {
    // A null filter matches every message, thread messages included.
    if (!filter) return true;
    if (filter == kThreadMessagesOnly) return messageWindow == nullptr;
    return messageWindow == filter;
}

bool InRange(UINT message, UINT minMessage, UINT maxMessage) {
    // A range of 0..0 means every message.
    return (minMessage == 0 && maxMessage == 0) || (message >= minMessage && message <= maxMessage);
}

// Finds the calling thread's next message in queue order (posted, quit,
// timers), and takes it when remove is set. REQUIRES: system.m_lock held.
bool TakeMessageLocked(CWindowSystem& system, CThreadInput& input, HWND filter, UINT minMessage,
                       UINT maxMessage, bool remove, bool includeQuit, MSG* out) {
    // Read once, so the quit message, the timer choice and the new due time all use the same
    // moment.
    const int64_t now = system.NowLocked();
    // Posted messages come first, in order. The first one that passes both filters is taken, and
    // any skipped ones stay queued.
    for (auto it = input.posted.begin(); it != input.posted.end(); ++it) {
        if (WindowMatches(it->hwnd, filter) && InRange(it->message, minMessage, maxMessage)) {
            *out = *it;
            if (remove) input.posted.erase(it);
            return true;
        }
    }
    // The quit flag is checked only after the posted messages, so WM_QUIT comes once nothing
    // posted passes the filters; it is never stored in the queue.
    if (includeQuit && input.quitPosted && InRange(WM_QUIT, minMessage, maxMessage)) {
        *out = MSG{nullptr, WM_QUIT, static_cast<WPARAM>(input.quitCode), 0,
                   static_cast<DWORD>(now), POINT{}};
        if (remove) input.quitPosted = false;
        return true;
    }
    if (!InRange(WM_TIMER, minMessage, maxMessage)) return false;
    const std::thread::id self = std::this_thread::get_id();
    CWindowTimer* due = nullptr;
    // Among the caller's own timers that are due and pass the window filter, the one due earliest
    // wins; on a tie the first one found is kept.
    for (CWindowTimer& timer : system.m_timers) {
        if (timer.owner == self && timer.due <= now && WindowMatches(timer.window, filter) &&
            (!due || timer.due < due->due)) {
            due = &timer;
        }
    }
    if (!due) return false;
    *out = MSG{due->window, WM_TIMER, due->id, reinterpret_cast<LPARAM>(due->procedure),
               static_cast<DWORD>(now), POINT{}};
    // The next due time counts from now, not from the old due time, so missed periods do not pile
    // up: period 100, due 1000 and taken at 1250 give due 1350. A peek leaves the timer due.
    if (remove) due->due = now + due->period;
    return true;
}

// A filter window must be live (or one of the two special values).
bool FilterIsValidLocked(CWindowSystem& system, HWND filter) {
    // GetMessage checks this on each pass, so a filter window destroyed during the wait ends it
    // with −1.
    return !filter || filter == kThreadMessagesOnly || system.FindWindowLocked(filter);
}

// The character a key types, 0 for none. Modifier keys are not tracked.
WPARAM CharacterOfKey(WPARAM key) {
    // Shift is not tracked, so letters come out lower case: 'Q' gives 'q'.
    if (key >= 'A' && key <= 'Z') return key - 'A' + 'a';
    if (key >= '0' && key <= '9') return key;
    switch (key) {
        case VK_SPACE:
        case VK_BACK:
        case VK_TAB:
        case VK_RETURN:
        case VK_ESCAPE:
            // Backspace, Tab, Enter and Escape become characters too. The edit control ignores
            // these below 0x20 and edits through WM_KEYDOWN instead.
            return key;
        default:
            return 0;
    }
}

}  // namespace

LRESULT SendMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    // The procedure is copied under the lock and called after the lock is released, so it may use
    // the layer itself; an unknown window answers 0 with no call.
    WNDPROC procedure = nullptr;
    {
        CWindowSystem& system = CWindowSystem::Instance();
        std::lock_guard<std::mutex> lock(system.m_lock);
        CWindowRecord* record = system.FindWindowLocked(window);
        if (!record) return 0;
        procedure = record->procedure;
    }
    return procedure(window, message, wParam, lParam);
}

BOOL PostMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    CWindowSystem& system = CWindowSystem::Instance();
    std::lock_guard<std::mutex> lock(system.m_lock);
    CThreadInput* input = nullptr;
    // A null window posts a thread message to the caller's own queue.
    if (!window) {
        input = &system.OwnInputLocked();
    } else {
        CWindowRecord* record = system.FindWindowLocked(window);
        if (!record) return 0;
        input = system.FindInputLocked(record->owner);
        if (!input) return 0;  // the window's thread has ended
    }
    // A full queue refuses the message with 0 instead of growing.
    if (input->posted.size() >= kMaxPostedMessages) return 0;
    input->posted.push_back(
        MSG{window, message, wParam, lParam, static_cast<DWORD>(system.NowLocked()), POINT{}});
    // Wakes a GetMessage that is waiting on the target thread.
    input->wake.notify_all();
    return 1;
}

void PostQuitMessage(int exitCode) {
    CWindowSystem& system = CWindowSystem::Instance();
    std::lock_guard<std::mutex> lock(system.m_lock);
    CThreadInput& input = system.OwnInputLocked();
    // Only a flag and a code are kept: posting again replaces the code and still gives a single
    // WM_QUIT.
    input.quitPosted = true;
    input.quitCode = exitCode;
}

BOOL GetMessage(MSG* message, HWND window, UINT minMessage, UINT maxMessage) {
    // A null out pointer answers −1.
    if (!message) return -1;
    CWindowSystem& system = CWindowSystem::Instance();
    std::unique_lock<std::mutex> lock(system.m_lock);
    // Only this thread erases its own input (when it ends), so the reference
    // stays valid across the waits.
    CThreadInput& input = system.OwnInputLocked();
    for (;;) {
        if (!FilterIsValidLocked(system, window)) return -1;
        if (TakeMessageLocked(system, input, window, minMessage, maxMessage, true, true, message)) {
            // WM_QUIT answers 0 so the caller's loop ends; it is removed, so a later GetMessage
            // waits again.
            return message->message == WM_QUIT ? 0 : 1;
        }
        // A negative wait means no timer is pending, so only a post or a wake ends the wait. After
        // each wake or timeout the loop checks the queue again.
        const int64_t wait = system.MillisecondsUntilNextTimerLocked();
        if (wait < 0 || system.m_manualClock) {
            input.wake.wait(lock);
        } else {
            input.wake.wait_for(lock, std::chrono::milliseconds(wait));
        }
    }
}

BOOL PeekMessage(MSG* message, HWND window, UINT minMessage, UINT maxMessage, UINT removeFlags) {
    // Unlike GetMessage, a failure here answers 0, the same as an empty queue.
    if (!message) return 0;
    CWindowSystem& system = CWindowSystem::Instance();
    std::lock_guard<std::mutex> lock(system.m_lock);
    if (!FilterIsValidLocked(system, window)) return 0;
    return TakeMessageLocked(system, system.OwnInputLocked(), window, minMessage, maxMessage,
                             (removeFlags & PM_REMOVE) != 0, true, message)
               ? 1
               : 0;
}

BOOL TranslateMessage(const MSG* message) {
    if (!message || message->message != WM_KEYDOWN) return 0;
    const WPARAM character = CharacterOfKey(message->wParam);
    if (!character) return 0;
    CWindowSystem& system = CWindowSystem::Instance();
    std::lock_guard<std::mutex> lock(system.m_lock);
    // The character goes to the front of the caller's own queue, so the next take returns it
    // before any other posted message. It keeps the key's time and point.
    system.OwnInputLocked().posted.push_front(MSG{message->hwnd, WM_CHAR, character,
                                                  message->lParam, message->time, message->pt});
    return 1;
}

LRESULT DispatchMessage(const MSG* message) {
    if (!message) return 0;
    // A WM_TIMER that carries a procedure goes to that procedure instead of the window, with the
    // message time as its last argument.
    if (message->message == WM_TIMER && message->lParam != 0) {
        // Call lParam only when it is the procedure of a live timer: a made-up
        // message must not make the layer jump to an arbitrary address.
        TIMERPROC procedure = nullptr;
        {
            CWindowSystem& system = CWindowSystem::Instance();
            std::lock_guard<std::mutex> lock(system.m_lock);
            for (const CWindowTimer& timer : system.m_timers) {
                if (timer.window == message->hwnd && timer.id == message->wParam &&
                    reinterpret_cast<LPARAM>(timer.procedure) == message->lParam) {
                    procedure = timer.procedure;
                    break;
                }
            }
        }
        // With no matching live timer the message is dropped and answers 0.
        if (!procedure) return 0;
        procedure(message->hwnd, WM_TIMER, message->wParam, message->time);
        return 0;
    }
    // Every other message, timers without a procedure included, reaches the window through
    // SendMessage; a null or destroyed window answers 0.
    return SendMessage(message->hwnd, message->message, message->wParam, message->lParam);
}

int PumpWaitingMessages() {
    int dispatched = 0;
    for (;;) {
        MSG message;
        {
            CWindowSystem& system = CWindowSystem::Instance();
            std::lock_guard<std::mutex> lock(system.m_lock);
            // Quit is left out so a pending WM_QUIT stays for GetMessage, and no filter applies.
            // The lock is released before each dispatch, so handlers may post or send more
            // messages.
            if (!TakeMessageLocked(system, system.OwnInputLocked(), nullptr, 0, 0, true, false,
                                   &message)) {
                return dispatched;
            }
        }
        TranslateMessage(&message);
        DispatchMessage(&message);
        // Messages that handlers post during the pump are taken in the same call. It returns once
        // nothing is due and answers the number dispatched.
        ++dispatched;
    }
}
