// CInterfacePtr<T>: holds one counted reference to a COM interface and
// releases it at the end of its life, and QueryFor, the query that treats a
// failed call, or a call that answers none, as "not offered" without
// releasing anything that was not obtained. Used on one thread at a time.
#pragma once

#include <utility>

#include "platform/com/com_base.h"

template <class T>
class CInterfacePtr {
  public:
    CInterfacePtr() = default;
    // Takes over a reference the caller owns.
    explicit CInterfacePtr(T* adopt) : m_pointer(adopt) {}
    ~CInterfacePtr() { Reset(); }
    CInterfacePtr(const CInterfacePtr&) = delete;
    CInterfacePtr& operator=(const CInterfacePtr&) = delete;
    CInterfacePtr(CInterfacePtr&& other) noexcept : m_pointer(other.Detach()) {}
    CInterfacePtr& operator=(CInterfacePtr&& other) noexcept {
        if (this != &other) Reset(other.Detach());
        return *this;
    }

    T* Get() const { return m_pointer; }
    T* operator->() const { return m_pointer; }
    explicit operator bool() const { return m_pointer != nullptr; }

    // Releases the held reference and takes over adopt (may be null).
    void Reset(T* adopt = nullptr) {
        T* old = std::exchange(m_pointer, adopt);
        if (old != nullptr) old->Release();
    }
    // Gives up the reference to the caller.
    T* Detach() { return std::exchange(m_pointer, nullptr); }

  private:
    T* m_pointer = nullptr;
};

// Asks from for iid. Null when from is null, the call fails or it answers
// none; a failed call's out value is never released.
template <class T>
CInterfacePtr<T> QueryFor(IUnknown* from, REFIID iid) {
    if (from == nullptr) return CInterfacePtr<T>();
    void* object = nullptr;
    if (FAILED(from->QueryInterface(iid, &object))) return CInterfacePtr<T>();
    return CInterfacePtr<T>(static_cast<T*>(object));
}
