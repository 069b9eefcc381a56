// The window layer's process-wide tables: lookup helpers, per-thread input
// made on first use and dropped when its thread ends, and the clock.
#include "platform/window/window_system.h"

#include "platform/window/builtin_controls.h"

#include <algorithm>
#include <chrono>
#include <cstring>

namespace {

// Handle values start well above small integers that callers might pass by
// mistake and grow by 4; they are never reused.
constexpr uintptr_t kFirstHandleValue = 0x10000;
constexpr uintptr_t kHandleStep = 4;

int64_t MonotonicMilliseconds() {
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

// When a thread ends, its queue, focus and timers go, and so do the windows
// it left behind: no messages are sent (the thread's objects may be gone),
// the records and their control state are simply dropped.
struct CThreadExitHook {
    bool armed = false;
    ~CThreadExitHook() {
        if (!armed) return;
        std::vector<std::shared_ptr<CControlState>> controls;  // released after the lock
        CWindowSystem& system = CWindowSystem::Instance();
        std::lock_guard<std::mutex> lock(system.m_lock);
        const std::thread::id self = std::this_thread::get_id();
        system.m_threads.erase(self);
        std::erase_if(system.m_timers, [&](const CWindowTimer& t) { return t.owner == self; });
        std::erase_if(system.m_windows, [&](auto& entry) {
            if (entry.second.owner != self) return false;
            controls.push_back(std::move(entry.second.control));
            return true;
        });
    }
};

thread_local CThreadExitHook t_exitHook;

}  // namespace

CWindowSystem& CWindowSystem::Instance() {
    static CWindowSystem* const instance = new CWindowSystem;
    return *instance;
}

CWindowSystem::CWindowSystem() : m_nextHandle(kFirstHandleValue) {
    for (const WNDCLASS& builtIn : BuiltInWindowClasses()) AddClassLocked(builtIn);
}

CWindowRecord* CWindowSystem::FindWindowLocked(HWND window) {
    auto found = m_windows.find(reinterpret_cast<uintptr_t>(window));
    return found == m_windows.end() ? nullptr : &found->second;
}

HWND CWindowSystem::NextHandleLocked() {
    const uintptr_t value = m_nextHandle;
    m_nextHandle += kHandleStep;
    return reinterpret_cast<HWND>(value);
}

CThreadInput& CWindowSystem::OwnInputLocked() {
    t_exitHook.armed = true;
    return m_threads[std::this_thread::get_id()];
}

CThreadInput* CWindowSystem::FindInputLocked(std::thread::id thread) {
    auto found = m_threads.find(thread);
    return found == m_threads.end() ? nullptr : &found->second;
}

int64_t CWindowSystem::NowLocked() const {
    return m_manualClock ? m_manualNow : MonotonicMilliseconds();
}

void CWindowSystem::WakeAllLocked() {
    for (auto& [thread, input] : m_threads) input.wake.notify_all();
}

bool CWindowSystem::IsSameOrDescendantLocked(HWND window, HWND ancestor) {
    // Parent links never form a cycle (SetParent refuses one), and a chain is
    // never longer than the number of windows.
    for (size_t steps = 0; window && steps <= m_windows.size(); ++steps) {
        if (window == ancestor) return true;
        CWindowRecord* record = FindWindowLocked(window);
        if (!record) return false;
        window = record->parent;
    }
    return false;
}

std::string WindowTextOf(HWND window) {
    CWindowSystem& system = CWindowSystem::Instance();
    std::lock_guard<std::mutex> lock(system.m_lock);
    CWindowRecord* record = system.FindWindowLocked(window);
    return record ? record->text : std::string();
}

bool StoreWindowText(HWND window, std::string text) {
    CWindowSystem& system = CWindowSystem::Instance();
    std::lock_guard<std::mutex> lock(system.m_lock);
    CWindowRecord* record = system.FindWindowLocked(window);
    if (!record) return false;
    record->text = std::move(text);
    return true;
}

LRESULT CopyTextToBuffer(const std::string& text, WPARAM room, char* buffer) {
    if (!buffer || room == 0) return 0;
    const size_t count = std::min<size_t>(text.size(), room - 1);
    std::memcpy(buffer, text.data(), count);
    buffer[count] = '\0';
    return static_cast<LRESULT>(count);
}

