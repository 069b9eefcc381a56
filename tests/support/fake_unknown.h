// Reference counting for the fakes of the tests and benchmarks, and a fake
// outer object for aggregation. The fakes live on their owner's stack, so
// the count only records; nothing is deleted at 0.
#pragma once

#include "platform/com/com_base.h"

// Reference counting for the fakes: the count only records.
class CFakeCounted {
  public:
    ULONG AddReference() { return ++m_references; }
    ULONG ReleaseReference() { return --m_references; }
    // References beyond the one the owner holds.
    int Held() const { return static_cast<int>(m_references) - 1; }

  private:
    ULONG m_references = 1;
};

// AddRef and Release of a fake implementing the interfaces given.
template <class... Interfaces>
class CFakeUnknown : public Interfaces..., public CFakeCounted {
  public:
    ULONG AddRef() override { return AddReference(); }
    ULONG Release() override { return ReleaseReference(); }
};

// An outer object that aggregates another: it answers IUnknown itself and
// passes every other question to the inner object.
class CFakeOuter : public CFakeUnknown<IUnknown> {
  public:
    HRESULT QueryInterface(REFIID riid, void** object) override {
        if (riid == IID_IUnknown) {
            *object = static_cast<IUnknown*>(this);
            AddRef();
            return S_OK;
        }
        return m_inner ? m_inner->QueryInterface(riid, object) : E_NOINTERFACE;
    }
    IUnknown* m_inner = nullptr;
};
