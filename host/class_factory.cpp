// The class objects and their cache.
#include "host/class_factory.h"

#include <atomic>
#include <new>

#include "browser/trove.h"
#include "scripting/kiv.h"
#include "services/identifiers.h"
#include "services/module_lock.h"

namespace {

// Server locks from LockServer across all class objects; each also holds one module lock.
std::atomic<int32_t> g_serverLocks{0};

HRESULT CreateTrove(IUnknown* outer, REFIID riid, void** object) {
    return Trove::CreateInstance(outer, riid, object);
}

// Rejects an outer object itself, independent of the factory's aggregatable flag, and clears
// *object first.
HRESULT CreateKiv(IUnknown* outer, REFIID riid, void** object) {
    if (outer != nullptr) {
        if (object != nullptr) *object = nullptr;
        return CLASS_E_NOAGGREGATION;
    }
    return CreateKivInstance(riid, object);
}

// One row of the object map: the class, its create function, and whether an outer object may
// aggregate it.
struct ServedClass {
    const CLSID* clsid;
    CreateObjectFunction create;
    bool aggregatable;
};

// The object map.
constexpr ServedClass kServedClasses[] = {
    {&CLSID_Trove, CreateTrove, true},
    {&CLSID_Kiv, CreateKiv, false},
};
// An index into kServedClasses is also the index of that class's slot in g_cache, so the two
// arrays must keep the same order.
constexpr size_t kServedClassCount = sizeof kServedClasses / sizeof kServedClasses[0];

// Guards g_cache. Order (docs/locking.md): an outer lock, taken with no
// other lock held; a class factory's own lock is taken under it.
std::mutex g_cacheLock;
CClassFactory* g_cache[kServedClassCount] = {};  // guarded by g_cacheLock

}  // namespace

// The new object starts with one reference and m_cached set, so no client reference and no module
// lock exist yet.
CClassFactory::CClassFactory(CreateObjectFunction create, bool aggregatable)
    : m_create(create), m_aggregatable(aggregatable) {}

HRESULT CClassFactory::QueryInterface(REFIID riid, void** object) {
    if (object == nullptr) return E_POINTER;
    *object = nullptr;
    // A class object answers only IUnknown and IClassFactory, and hands out the same pointer for
    // both.
    if (riid != IID_IUnknown && riid != IID_IClassFactory) return E_NOINTERFACE;
    *object = static_cast<IClassFactory*>(this);
    AddRef();
    return S_OK;
}

ULONG CClassFactory::AddRef() {
    std::lock_guard<std::mutex> guard(m_lock);
    ++m_references;
    // Counted after the increment: with the cache's reference alone (count 1, cached), the first
    // client AddRef makes count 2 and client references 1, taking the module lock.
    if (ClientReferencesLocked() == 1) ModuleLockAdd();  // a client holds it now
    return m_references;
}

ULONG CClassFactory::Release() { return Drop(false); }

void CClassFactory::ReleaseFromCache() { Drop(true); }

// Drops one reference: the cache's when cacheReference is set, else a client's. A client count of
// 1 before the decrement means this release is the last client one, so the module lock goes.
// Clearing m_cached keeps the client count unchanged: count 3 cached (2 clients) becomes count 2
// uncached (still 2 clients).
ULONG CClassFactory::Drop(bool cacheReference) {
    ULONG left;
    {
        std::lock_guard<std::mutex> guard(m_lock);
        if (cacheReference) {
            m_cached = false;
        } else if (ClientReferencesLocked() == 1) {
            ModuleLockRelease();  // the last client reference goes
        }
        left = --m_references;
    }
    // Deleted outside m_lock, since the mutex is a member of the object being destroyed.
    if (left == 0) delete this;
    return left;
}

HRESULT CClassFactory::CreateInstance(IUnknown* outer, REFIID riid, void** object) {
    if (object == nullptr) return E_POINTER;
    *object = nullptr;
    // COM aggregation requires the outer object to ask for IUnknown; a class that cannot be
    // aggregated refuses every outer object.
    if (outer != nullptr && (riid != IID_IUnknown || !m_aggregatable)) return CLASS_E_NOAGGREGATION;
    return m_create(outer, riid, object);
}

HRESULT CClassFactory::LockServer(BOOL lock) {
    if (lock) {
        g_serverLocks.fetch_add(1);
        ModuleLockAdd();
        return S_OK;
    }
    // The unlock loop never lets the count go below zero: compare_exchange_weak reloads held on
    // failure, so a concurrent change or a spurious failure is retried against the fresh value.
    int32_t held = g_serverLocks.load();
    do {
        if (held <= 0) return E_UNEXPECTED;
    } while (!g_serverLocks.compare_exchange_weak(held, held - 1));
    ModuleLockRelease();
    return S_OK;
}

HRESULT GetModuleClassObject(REFCLSID clsid, REFIID riid, void** object) {
    if (object == nullptr) return E_POINTER;
    *object = nullptr;
    for (size_t i = 0; i < kServedClassCount; ++i) {
        if (*kServedClasses[i].clsid != clsid) continue;
        // Taken before the cache slot is read, so two first requests for the same class cannot
        // both create a class object.
        std::lock_guard<std::mutex> guard(g_cacheLock);
        if (g_cache[i] == nullptr) {
            g_cache[i] = new (std::nothrow)
                CClassFactory(kServedClasses[i].create, kServedClasses[i].aggregatable);
            // A failed allocation leaves the slot empty, so a later request tries again.
            if (g_cache[i] == nullptr) return E_OUTOFMEMORY;
        }
        // QueryInterface's AddRef takes the class object's lock under g_cacheLock, in the
        // documented order. A refused interface still leaves the class object cached with the
        // cache's reference.
        return g_cache[i]->QueryInterface(riid, object);
    }
    return CLASS_E_CLASSNOTAVAILABLE;
}

void ReleaseModuleClassObjects() {
    std::lock_guard<std::mutex> guard(g_cacheLock);
    for (CClassFactory*& factory : g_cache) {
        // The cache's reference is given up under g_cacheLock; a class object with no client
        // reference is deleted here.
        if (factory != nullptr) factory->ReleaseFromCache();
        factory = nullptr;
    }
}

int32_t ServerLockCount() { return g_serverLocks.load(); }
