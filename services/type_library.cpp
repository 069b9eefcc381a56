// The PATHMERELib table and the shared, lazily made type information.
#include "services/type_library.h"

#include <iterator>
#include <mutex>
#include <new>

#include "platform/com/table_type_info.h"
#include "services/identifiers.h"

namespace {

// Builds an output parameter's descriptor; input parameters are written with the same braces
// directly.
constexpr ParamDesc Out(const char* name, ParamKind kind) { return {name, kind}; }

// Each entry gives the method's DISPID from type_library.h, its name, its parameter count (equal
// to the parameters listed), then those parameters.
const MethodDesc kKivMethods[] = {
    {kDispIdGetVersion, "get_version", 1, {Out("version", ParamKind::OutRetvalBstr)}},
    {kDispIdClearPageCache, "clear_page_cache", 0, {}},
    {kDispIdGetPageCacheCount, "get_page_cache_count", 1, {Out("count", ParamKind::OutRetvalLong)}},
    {kDispIdGetAverageSearchTime,
     "get_average_search_time",
     1,
     {Out("search_time", ParamKind::OutRetvalBstr)}},
    {kDispIdGetCacheTerms, "get_cache_terms", 1, {Out("terms", ParamKind::OutRetvalLong)}},
    {kDispIdGetCacheDays, "get_cache_days", 1, {Out("days", ParamKind::OutRetvalLong)}},
    {kDispIdSetCacheTerms, "set_cache_terms", 1, {{"terms", ParamKind::InLong}}},
    {kDispIdSetCacheDays, "set_cache_days", 1, {{"days", ParamKind::InLong}}},
    {kDispIdGetSearchCacheCount,
     "get_search_cache_count",
     1,
     {Out("count", ParamKind::OutRetvalLong)}},
    {kDispIdGetSearchCacheTerm,
     "get_search_cache_term",
     2,
     {{"term", ParamKind::InLong}, Out("pTerm", ParamKind::OutRetvalBstr)}},
    {kDispIdDeleteSearchTerm, "delete_search_term", 1, {{"term", ParamKind::InBstr}}},
    {kDispIdGetStatus, "GetStatus", 1, {Out("status", ParamKind::OutRetvalBstr)}},
};

// Only IKiv lists methods here; ITrove and ISearchResult are described with none. An interface's
// index in this array is also its slot in g_typeInfos.
const InterfaceDesc kInterfaces[] = {
    {&IID_ITrove, "ITrove", "ITrove Interface", true, nullptr, 0},
    {&IID_IKiv, "IKiv", "IKiv Interface", true, kKivMethods,
     static_cast<uint32_t>(std::size(kKivMethods))},
    {&IID_ISearchResult, "ISearchResult", "ISearchResult Interface", true, nullptr, 0},
};

// Each coclass points to one interface of kInterfaces.
const CoclassDesc kCoclasses[] = {
    {&CLSID_Trove, "Trove", "Trove Class", &IID_ITrove},
    {&CLSID_Kiv, "Kiv", "Kiv Class", &IID_IKiv},
    {&CLSID_SearchResult, "SearchResult", "SearchResult Class", &IID_ISearchResult},
};

// Also sizes g_typeInfos, so both arrays share one index.
constexpr size_t kInterfaceCount = std::size(kInterfaces);

// The type information made so far, one per interface, guarded by
// g_typeInfoLock (shared by every object of the module). Order
// (docs/locking.md): a leaf, taken from any object's IDispatch methods with
// no lock of ours held; only the allocation of an entry happens under it.
std::mutex g_typeInfoLock;
// A slot is null until LoadTypeInfo makes its entry and again after ReleaseTypeLibrary deletes it.
CTableTypeInfo* g_typeInfos[kInterfaceCount] = {};

// The kept type information of an interface, made on first need; null for an
// interface the library does not describe or when memory is short.
CTableTypeInfo* LoadTypeInfo(REFIID iid) {
    // The check and the allocation run under one lock, so two first callers at once make only one
    // entry.
    std::lock_guard<std::mutex> guard(g_typeInfoLock);
    for (size_t i = 0; i < kInterfaceCount; ++i) {
        if (*kInterfaces[i].iid != iid) continue;
        // On allocation failure the slot stays null and a later call tries again.
        if (!g_typeInfos[i]) g_typeInfos[i] = new (std::nothrow) CTableTypeInfo(kInterfaces[i]);
        return g_typeInfos[i];
    }
    return nullptr;
}

}  // namespace

const TypeLibraryDesc kPathmereTypeLibrary = {
    &LIBID_PATHMERELib,
    "PATHMERELib",
    "pathmere 1.0 Type Library",
    1,
    0,
    1033,
    kInterfaces,
    static_cast<uint32_t>(kInterfaceCount),
    kCoclasses,
    static_cast<uint32_t>(std::size(kCoclasses)),
};

const InterfaceDesc* PathmereInterface(REFIID iid) {
    return FindInterface(kPathmereTypeLibrary, iid);
}

HRESULT GetPathmereTypeInfo(REFIID iid, ITypeInfo** info) {
    if (!info) return E_POINTER;
    *info = nullptr;
    if (!PathmereInterface(iid)) return E_INVALIDARG;
    // The interface was found in the table just above, so a null here can only mean the allocation
    // failed.
    CTableTypeInfo* typeInfo = LoadTypeInfo(iid);
    if (!typeInfo) return E_OUTOFMEMORY;
    // The caller gets its own reference; the entry itself stays in g_typeInfos until
    // ReleaseTypeLibrary deletes it.
    typeInfo->AddRef();
    *info = typeInfo;
    return S_OK;
}

HRESULT TypeLibGetTypeInfoCount(uint32_t* count) {
    if (!count) return E_POINTER;
    *count = 1;
    return S_OK;
}

HRESULT TypeLibGetTypeInfo(REFIID iface, uint32_t index, ITypeInfo** info) {
    if (!info) return E_POINTER;
    *info = nullptr;
    // Index 0 is the only one, matching the count of 1 above.
    if (index != 0) return DISP_E_BADINDEX;
    return GetPathmereTypeInfo(iface, info);
}

HRESULT TypeLibGetIDsOfNames(REFIID iface, REFIID riid, OLECHAR** names, uint32_t count,
                             DISPID* ids) {
    // Here an undescribed interface and a failed allocation both give E_UNEXPECTED, unlike
    // GetPathmereTypeInfo's two codes.
    CTableTypeInfo* typeInfo = LoadTypeInfo(iface);
    if (!typeInfo) return E_UNEXPECTED;
    return DispatchGetIDsOfNames(*typeInfo, riid, names, count, ids);
}

HRESULT TypeLibInvoke(REFIID iface, DISPID id, REFIID riid, uint16_t flags,
                      const DISPPARAMS* params, VARIANT* result, uint32_t* argError,
                      const DispatchMethodCall& call) {
    CTableTypeInfo* typeInfo = LoadTypeInfo(iface);
    if (!typeInfo) return E_UNEXPECTED;
    // Dispatches by the interface description the type information holds, handing call on to
    // DispatchInvoke.
    return DispatchInvoke(typeInfo->Description(), id, riid, flags, params, result, argError, call);
}

void ReleaseTypeLibrary() {
    // Holds the lock so it cannot interleave with LoadTypeInfo; nulling each slot lets a later
    // LoadTypeInfo make it again.
    std::lock_guard<std::mutex> guard(g_typeInfoLock);
    for (CTableTypeInfo*& typeInfo : g_typeInfos) {
        delete typeInfo;
        typeInfo = nullptr;
    }
}
