// CComPtr: a counted reference to a COM interface, released when it goes out
// of scope. What a program holds of the module's objects and of its
// own. Not thread-safe: each is used on one thread at a time.
#pragma once

#include <utility>

#include "platform/com/com_base.h"

template <class T>
class CComPtr {
  public:
    CComPtr() = default;
    // Takes over one reference that the caller already owns.
    static CComPtr Adopt(T* pointer) {
        CComPtr p;
        p.m_pointer = pointer;
        return p;
    }
    ~CComPtr() { Reset(); }
    CComPtr(const CComPtr& other) : m_pointer(other.m_pointer) {
        if (m_pointer) m_pointer->AddRef();
    }
    CComPtr& operator=(const CComPtr& other) {
        CComPtr copy(other);
        std::swap(m_pointer, copy.m_pointer);
        return *this;
    }
    CComPtr(CComPtr&& other) noexcept : m_pointer(std::exchange(other.m_pointer, nullptr)) {}
    CComPtr& operator=(CComPtr&& other) noexcept {
        if (this != &other) {
            Reset();
            m_pointer = std::exchange(other.m_pointer, nullptr);
        }
        return *this;
    }

    // Releases the reference held.
    void Reset() {
        if (m_pointer) m_pointer->Release();
        m_pointer = nullptr;
    }
    // Releases the reference held and gives the slot for an out parameter.
    void** Receive() {
        Reset();
        return reinterpret_cast<void**>(&m_pointer);
    }
    T* Get() const { return m_pointer; }
    T* operator->() const { return m_pointer; }
    explicit operator bool() const { return m_pointer != nullptr; }

    // Asks the object for another of its interfaces.
    template <class U>
    HRESULT As(REFIID iid, CComPtr<U>& out) const {
        out.Reset();
        if (!m_pointer) return E_POINTER;
        return m_pointer->QueryInterface(iid, out.Receive());
    }

  private:
    T* m_pointer = nullptr;
};
