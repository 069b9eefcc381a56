// The class objects of the served classes (the object map, in this order):
// Trove, which can be aggregated, and Kiv, which refuses aggregation. A class
// object is made on the first request and cached until the module unloads.
//
// Counting: the cache holds one reference of its own; while a client holds
// the class object (any reference beyond the cache's) it adds 1 to the module
// lock count. LockServer(TRUE) adds 1, LockServer(FALSE) takes one such lock
// away again. Reference counting is serialised by a lock per class object.
// Safe for concurrent use from any thread.
#pragma once

#include <cstdint>
#include <mutex>

#include "platform/com/class_factory.h"

// Makes an object (aggregated under outer when given) and asks it for riid;
// *object is null on failure.
using CreateObjectFunction = HRESULT (*)(IUnknown* outer, REFIID riid, void** object);

class CClassFactory final : public IClassFactory {
  public:
    // One reference, the cache's.
    CClassFactory(CreateObjectFunction create, bool aggregatable);

    HRESULT QueryInterface(REFIID riid, void** object) override;
    ULONG AddRef() override;
    ULONG Release() override;

    // Sets *object to null; E_POINTER without object; CLASS_E_NOAGGREGATION
    // for an outer object with an interface other than IUnknown, or for any
    // outer object when the class cannot be aggregated; E_OUTOFMEMORY; else
    // the object's answer (a refused interface destroys the object again).
    HRESULT CreateInstance(IUnknown* outer, REFIID riid, void** object) override;
    // E_UNEXPECTED for an unlock without a lock to take away.
    HRESULT LockServer(BOOL lock) override;

    // Gives up the cache's reference (module unload).
    void ReleaseFromCache();

  private:
    ~CClassFactory() = default;
    ULONG Drop(bool cacheReference);
    ULONG ClientReferencesLocked() const { return m_references - (m_cached ? 1 : 0); }

    CreateObjectFunction m_create;
    bool m_aggregatable;
    // Guards m_references and m_cached. Order (docs/locking.md): a leaf,
    // taken alone or under the class-object cache's lock.
    std::mutex m_lock;
    ULONG m_references = 1;  // the cache's reference included
    bool m_cached = true;    // the cache still holds its reference
};

// DllGetClassObject's work: the cached class object of clsid asked for riid.
// CLASS_E_CLASSNOTAVAILABLE for a class the module does not serve, E_POINTER
// without object, E_OUTOFMEMORY.
HRESULT GetModuleClassObject(REFCLSID clsid, REFIID riid, void** object);
// Drops the cache's references (module unload). A client that still holds a
// class object keeps it until its own release.
void ReleaseModuleClassObjects();
// Locks taken with LockServer and not yet given back, over all class objects.
int32_t ServerLockCount();
