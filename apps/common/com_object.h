// CRefCounted: the reference count of the programs' own COM objects
// (the browser, its document and the band site it plays). An object is made
// with new, starts with one reference for its maker and deletes itself when
// the last reference goes. The module may hold references to these objects
// and release them from its own threads, so the count is atomic. Derived
// classes name it as their first base, so that the object starts with it.
#pragma once

#include <atomic>

#include "platform/com/com_base.h"

class CRefCounted {
  public:
    CRefCounted(const CRefCounted&) = delete;
    CRefCounted& operator=(const CRefCounted&) = delete;

  protected:
    CRefCounted() = default;
    virtual ~CRefCounted() = default;

    ULONG AddReference() { return ++m_references; }
    ULONG ReleaseReference() {
        ULONG left = --m_references;
        if (left == 0) delete this;
        return left;
    }

  private:
    std::atomic<ULONG> m_references{1};
};

// Fills *object with the interface pointer and counts the new reference:
// the usual ending of QueryInterface.
template <class Interface>
HRESULT GiveInterface(Interface* pointer, void** object) {
    pointer->AddRef();
    *object = pointer;
    return S_OK;
}
