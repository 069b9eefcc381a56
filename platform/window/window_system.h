// Internal to platform/window: the process-wide tables of the window layer
// (classes, windows, timers, per-thread queues and focus) and the one mutex
// that guards them.
//
// Lock rule: m_lock guards every field below and is a leaf lock. No window
// procedure, timer procedure or control code runs while it is held: each
// operation copies what it needs under the lock, releases it, and only then
// calls out. A window procedure may therefore call any function of the layer.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/window/window_types.h"

// Per-window state of a built-in control, owned by the window's record and
// released with it. Control procedures hold a shared reference while they
// run, so a window destroyed by a notification handler leaves them valid
// state to finish with.
class CControlState {
  public:
    virtual ~CControlState() = default;
};

struct CWindowClass {
    std::string name;  // as registered
    UINT style = 0;
    WNDPROC procedure = nullptr;
    int classExtraBytes = 0;
    int windowExtraBytes = 0;
    HINSTANCE instance = nullptr;
    HICON icon = nullptr;
    HCURSOR cursor = nullptr;
    HBRUSH background = nullptr;
    ATOM atom = 0;
};

struct CWindowRecord {
    HWND handle = nullptr;
    std::shared_ptr<const CWindowClass> windowClass;
    WNDPROC procedure = nullptr;
    DWORD style = 0;
    DWORD exStyle = 0;
    LONG_PTR id = 0;
    LONG_PTR userData = 0;
    HINSTANCE instance = nullptr;
    HWND parent = nullptr;
    RECT rect{};  // relative to the parent's client area
    std::string text;
    HFONT font = nullptr;
    std::vector<uint8_t> extraBytes;
    std::thread::id owner;
    bool destroying = false;
    std::shared_ptr<CControlState> control;
};

struct CWindowTimer {
    HWND window = nullptr;  // nullptr: a timer of the thread
    UINT_PTR id = 0;
    UINT period = 0;
    int64_t due = 0;
    TIMERPROC procedure = nullptr;
    std::thread::id owner;
};

// The queue and input state of one thread.
struct CThreadInput {
    std::deque<MSG> posted;
    std::condition_variable wake;
    HWND focus = nullptr;
    bool quitPosted = false;
    int quitCode = 0;
};

constexpr size_t kMaxPostedMessages = 10000;
// Class atoms run from here to 0xFFFF.
constexpr ATOM kFirstClassAtom = 0xC000;

class CWindowSystem {
  public:
    // The one instance, built on first use and never destroyed, so that it
    // outlives every thread and static object that still uses windows.
    static CWindowSystem& Instance();

    // The lock rule above; in the process's order (docs/locking.md) a leaf,
    // taken with or without an outer lock held (the window-class
    // registration locks, pathmere-host's task queue).
    std::mutex m_lock;

    // Guarded by m_lock.
    std::map<std::string, std::shared_ptr<const CWindowClass>> m_classes;  // key: lower-case name
    std::map<uintptr_t, CWindowRecord> m_windows;  // key: handle value; creation order
    std::vector<CWindowTimer> m_timers;
    std::map<std::thread::id, CThreadInput> m_threads;
    uintptr_t m_nextHandle;
    ATOM m_nextAtom = kFirstClassAtom;  // where the search for a free atom starts
    UINT_PTR m_nextThreadTimerId = 1;
    uint64_t m_nextClassNameNumber = 1;
    bool m_manualClock = false;
    int64_t m_manualNow = 0;

    // REQUIRES: m_lock held, for every member function below.
    CWindowRecord* FindWindowLocked(HWND window);
    // A handle value that was never given out before.
    HWND NextHandleLocked();
    std::shared_ptr<const CWindowClass> FindClassLocked(LPCSTR name) const;
    ATOM AddClassLocked(const WNDCLASS& info);
    // An atom no registered class has, 0 when all are taken.
    ATOM FreeAtomLocked();
    // The calling thread's input, made on first use (and dropped at thread exit).
    CThreadInput& OwnInputLocked();
    CThreadInput* FindInputLocked(std::thread::id thread);
    int64_t NowLocked() const;
    // Milliseconds until the calling thread's next timer is due, 0 when one
    // is due, −1 when it has none.
    int64_t MillisecondsUntilNextTimerLocked();
    void WakeAllLocked();
    bool IsSameOrDescendantLocked(HWND window, HWND ancestor);

  private:
    CWindowSystem();
};

// The stored window text; empty for a stale handle. Any thread.
std::string WindowTextOf(HWND window);
// Replaces the stored window text; FALSE for a stale handle. Any thread.
bool StoreWindowText(HWND window, std::string text);
// Copies text into a caller's buffer of room characters with a terminating
// zero; returns the characters copied (0 for no buffer or no room).
LRESULT CopyTextToBuffer(const std::string& text, WPARAM room, char* buffer);

// The control state of type T of a window, made on first use; nullptr for a
// stale handle or a window whose state is of another control type.
template <class T>
std::shared_ptr<T> ControlStateOf(HWND window) {
    CWindowSystem& system = CWindowSystem::Instance();
    std::lock_guard<std::mutex> lock(system.m_lock);
    CWindowRecord* record = system.FindWindowLocked(window);
    if (!record) return nullptr;
    if (!record->control) record->control = std::make_shared<T>();
    return std::dynamic_pointer_cast<T>(record->control);
}
