// CInterfacePtr<T>: the one way Pathmere holds a counted reference to a COM
// interface, in the module and in the programs that load it. It releases
// the reference at the end of its life; copying it takes a reference of its
// own. A reference comes in three ways: taken over from a creator (the
// explicit constructor), shared from a pointer someone else holds (Retain),
// or received from an out parameter (Receive, then Obtained, which treats a
// failed call's out value as nothing and never releases it). QueryFor asks
// for another interface the same way. Header-only, so the programs in apps/
// use it without linking any platform code. Each pointer is used on one
// thread at a time.
#pragma once

#include <utility>

#include "platform/com/com_base.h"

template <class T>
class CInterfacePtr {
  public:
    CInterfacePtr() = default;
    // Takes over a reference the caller owns.
    explicit CInterfacePtr(T* adopt) : m_pointer(adopt) {}
    // Takes a reference of its own to pointer, which the caller keeps.
    static CInterfacePtr Retain(T* pointer) {
        if (pointer != nullptr) pointer->AddRef();
        return CInterfacePtr(pointer);
    }
    ~CInterfacePtr() { Reset(); }
    CInterfacePtr(const CInterfacePtr& other) : m_pointer(other.m_pointer) {
        if (m_pointer != nullptr) m_pointer->AddRef();
    }
    CInterfacePtr& operator=(const CInterfacePtr& other) {
        CInterfacePtr copy(other);
        std::swap(m_pointer, copy.m_pointer);
        return *this;
    }
    CInterfacePtr(CInterfacePtr&& other) noexcept : m_pointer(other.Detach()) {}
    CInterfacePtr& operator=(CInterfacePtr&& other) noexcept {
        if (this != &other) Reset(other.Detach());
        return *this;
    }

    T* Get() const { return m_pointer; }
    T* operator->() const { return m_pointer; }
    explicit operator bool() const { return m_pointer != nullptr; }

    // Releases the held reference and takes over adopt (may be null). The
    // old reference is released last, so its object may end this pointer's
    // owner safely.
    void Reset(T* adopt = nullptr) {
        T* old = std::exchange(m_pointer, adopt);
        if (old != nullptr) old->Release();
    }
    // Gives up the reference to the caller.
    T* Detach() { return std::exchange(m_pointer, nullptr); }

    // Releases the held reference and gives the slot for an out parameter;
    // pass the call's result to Obtained afterwards.
    T** Receive() {
        Reset();
        return &m_pointer;
    }
    void** ReceiveVoid() { return reinterpret_cast<void**>(Receive()); }
    // After a call through Receive: true when the call succeeded and gave an
    // interface. A failed call's out value is forgotten, not released, as it
    // was never a reference of ours.
    bool Obtained(HRESULT hr) {
        if (FAILED(hr)) m_pointer = nullptr;
        return m_pointer != nullptr;
    }

  private:
    T* m_pointer = nullptr;
};

// Asks from for iid. Null when from is null, the call fails or it answers
// none; a failed call's out value is never released.
template <class T>
CInterfacePtr<T> QueryFor(IUnknown* from, REFIID iid) {
    CInterfacePtr<T> asked;
    if (from != nullptr) asked.Obtained(from->QueryInterface(iid, asked.ReceiveVoid()));
    return asked;
}
