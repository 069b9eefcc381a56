// Window classes: registration, lookup by case-insensitive name, removal and
// generated unique names.
#include "platform/window/window_class.h"

#include <cstdio>
#include <cstring>

#include "platform/window/window_system.h"

namespace {

// Upper limit for both cbClsExtra and cbWndExtra.
constexpr int kMaxExtraBytes = 1024;

// Folds only ASCII A–Z, so other bytes must match exactly.
std::string LowerCaseName(LPCSTR name) {
    std::string lower(name);
    for (char& c : lower) {
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    return lower;
}

}  // namespace

std::shared_ptr<const CWindowClass> CWindowSystem::FindClassLocked(LPCSTR name) const {
    if (!name) return nullptr;
    // The map key is always the lower-case name, so "Edit" and "EDIT" find the same class.
    auto found = m_classes.find(LowerCaseName(name));
    return found == m_classes.end() ? nullptr : found->second;
}

ATOM CWindowSystem::AddClassLocked(const WNDCLASS& info) {
    // A class with no procedure, a null name or an empty name is refused before anything is
    // stored.
    if (!info.lpfnWndProc || !info.lpszClassName || info.lpszClassName[0] == '\0') return 0;
    if (info.cbClsExtra < 0 || info.cbClsExtra > kMaxExtraBytes || info.cbWndExtra < 0 ||
        info.cbWndExtra > kMaxExtraBytes) {
        return 0;
    }
    std::string key = LowerCaseName(info.lpszClassName);
    if (m_classes.count(key) != 0 || m_nextAtom == 0) return 0;  // taken, or atoms used up
    auto added = std::make_shared<CWindowClass>();
    // The name is stored with the case as given; that is what GetClassName returns, while lookup
    // uses the folded key.
    added->name = info.lpszClassName;
    added->style = info.style;
    added->procedure = info.lpfnWndProc;
    added->classExtraBytes = info.cbClsExtra;
    added->windowExtraBytes = info.cbWndExtra;
    added->instance = info.hInstance;
    added->icon = info.hIcon;
    added->cursor = info.hCursor;
    added->background = info.hbrBackground;
    // Once the counter wraps to 0, the check above refuses every later registration.
    added->atom = m_nextAtom++;  // wraps to 0 after 0xFFFF: no atoms left
    m_classes.emplace(std::move(key), added);
    return added->atom;
}

ATOM RegisterClass(const WNDCLASS* windowClass) {
    if (!windowClass) return 0;
    CWindowSystem& system = CWindowSystem::Instance();
    std::lock_guard<std::mutex> lock(system.m_lock);
    return system.AddClassLocked(*windowClass);
}

BOOL UnregisterClass(LPCSTR className, HINSTANCE instance) {
    CWindowSystem& system = CWindowSystem::Instance();
    std::lock_guard<std::mutex> lock(system.m_lock);
    std::shared_ptr<const CWindowClass> found = system.FindClassLocked(className);
    if (!found) return 0;
    // Checks every live window, so unregistering costs time in proportion to the window count. The
    // instance argument plays no part.
    for (const auto& [value, record] : system.m_windows) {
        if (record.windowClass == found) return 0;
    }
    system.m_classes.erase(LowerCaseName(className));
    return 1;
}

BOOL GetClassInfo(HINSTANCE instance, LPCSTR className, WNDCLASS* info) {
    if (!info) return 0;
    CWindowSystem& system = CWindowSystem::Instance();
    std::lock_guard<std::mutex> lock(system.m_lock);
    std::shared_ptr<const CWindowClass> found = system.FindClassLocked(className);
    if (!found) return 0;
    *info = WNDCLASS{found->style,   found->procedure, found->classExtraBytes,
                     found->windowExtraBytes, found->instance, found->icon,
                     found->cursor,  found->background, nullptr,
                     className};
    return 1;
}

int GetClassName(HWND window, LPSTR buffer, int size) {
    if (size <= 0) return 0;
    std::string name;
    {
        CWindowSystem& system = CWindowSystem::Instance();
        std::lock_guard<std::mutex> lock(system.m_lock);
        CWindowRecord* record = system.FindWindowLocked(window);
        if (!record) return 0;
        // The name is copied under the lock and written to the buffer after the lock is released.
        name = record->windowClass->name;
    }
    return static_cast<int>(CopyTextToBuffer(name, static_cast<WPARAM>(size), buffer));
}

std::string MakeUniqueClassName(const char* prefix) {
    CWindowSystem& system = CWindowSystem::Instance();
    std::lock_guard<std::mutex> lock(system.m_lock);
    // The counter goes up on every try, so a name already registered by someone else (say
    // "Pane:3") is skipped and its number is never given again. A null prefix counts as empty.
    for (;;) {
        char number[24];
        std::snprintf(number, sizeof number, ":%llu",
                      static_cast<unsigned long long>(system.m_nextClassNameNumber++));
        std::string name = std::string(prefix ? prefix : "") + number;
        if (!system.FindClassLocked(name.c_str())) return name;
    }
}
