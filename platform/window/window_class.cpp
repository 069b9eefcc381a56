// Window classes: registration, lookup by case-insensitive name, removal and
// generated unique names.
#include "platform/window/window_class.h"

#include <cstdio>
#include <cstring>
#include <set>

#include "platform/window/window_system.h"

namespace {

constexpr int kMaxExtraBytes = 1024;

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
    auto found = m_classes.find(LowerCaseName(name));
    return found == m_classes.end() ? nullptr : found->second;
}

ATOM CWindowSystem::FreeAtomLocked() {
    // Atoms of removed classes are given out again, in turn from the last one.
    constexpr unsigned kFirst = kFirstClassAtom, kCount = 0x10000 - kFirstClassAtom;
    std::set<ATOM> used;
    for (const auto& [key, windowClass] : m_classes) used.insert(windowClass->atom);
    for (unsigned step = 0; step < kCount; ++step) {
        const ATOM candidate = static_cast<ATOM>(kFirst + (m_nextAtom - kFirst + step) % kCount);
        if (used.count(candidate) == 0) {
            m_nextAtom = static_cast<ATOM>(kFirst + (candidate - kFirst + 1) % kCount);
            return candidate;
        }
    }
    return 0;
}

ATOM CWindowSystem::AddClassLocked(const WNDCLASS& info) {
    if (!info.lpfnWndProc || !info.lpszClassName || info.lpszClassName[0] == '\0') return 0;
    if (info.cbClsExtra < 0 || info.cbClsExtra > kMaxExtraBytes || info.cbWndExtra < 0 ||
        info.cbWndExtra > kMaxExtraBytes) {
        return 0;
    }
    std::string key = LowerCaseName(info.lpszClassName);
    if (m_classes.count(key) != 0) return 0;
    const ATOM atom = FreeAtomLocked();
    if (atom == 0) return 0;
    auto added = std::make_shared<CWindowClass>();
    added->name = info.lpszClassName;
    added->style = info.style;
    added->procedure = info.lpfnWndProc;
    added->classExtraBytes = info.cbClsExtra;
    added->windowExtraBytes = info.cbWndExtra;
    added->instance = info.hInstance;
    added->icon = info.hIcon;
    added->cursor = info.hCursor;
    added->background = info.hbrBackground;
    added->atom = atom;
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
    *info =
        WNDCLASS{found->style,    found->procedure, found->classExtraBytes, found->windowExtraBytes,
                 found->instance, found->icon,      found->cursor,          found->background,
                 nullptr,         className};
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
        name = record->windowClass->name;
    }
    return static_cast<int>(CopyTextToBuffer(name, static_cast<WPARAM>(size), buffer));
}

std::string MakeUniqueClassName(const char* prefix) {
    CWindowSystem& system = CWindowSystem::Instance();
    std::lock_guard<std::mutex> lock(system.m_lock);
    for (;;) {
        char number[24];
        std::snprintf(number, sizeof number, ":%llu",
                      static_cast<unsigned long long>(system.m_nextClassNameNumber++));
        std::string name = std::string(prefix ? prefix : "") + number;
        if (!system.FindClassLocked(name.c_str())) return name;
    }
}
