// The type library PATHMERELib ("pathmere 1.0 Type Library", version 1.0,
// locale 1033) as a compiled-in table: the dual interfaces ITrove, IKiv and
// ISearchResult and the coclasses Trove, Kiv and SearchResult, with the
// identifiers of services/identifiers.h. The registration code reads the table to
// write the library's entries; the dual objects serve their IDispatch side
// through the TypeLib* helpers below.
//
// Type information is made once per interface, on first need, under one lock
// shared by all objects, and kept until ReleaseTypeLibrary (module unload).
#pragma once

#include "platform/com/dispatch.h"
#include "platform/com/dispatch_invoker.h"
#include "platform/com/type_description.h"

// Dispatch identifiers of IKiv's methods.
enum KivDispId : DISPID {
    kDispIdGetVersion = 1,
    kDispIdClearPageCache = 5,
    kDispIdGetPageCacheCount = 6,
    kDispIdGetAverageSearchTime = 7,
    kDispIdGetCacheTerms = 8,
    kDispIdGetCacheDays = 9,
    kDispIdSetCacheTerms = 10,
    kDispIdSetCacheDays = 11,
    kDispIdGetSearchCacheCount = 12,
    kDispIdGetSearchCacheTerm = 13,
    kDispIdDeleteSearchTerm = 14,
    kDispIdGetStatus = 15,
};

extern const TypeLibraryDesc kPathmereTypeLibrary;

// The description of one of the library's interfaces, or null.
const InterfaceDesc* PathmereInterface(REFIID iid);

// The type information of one of the library's interfaces (a new reference
// for the caller), made on first need. E_INVALIDARG for an interface the
// library does not describe. Safe for concurrent use.
HRESULT GetPathmereTypeInfo(REFIID iid, ITypeInfo** info);

// IDispatch for a dual object whose interface is iface (IID_ITrove, IID_IKiv,
// IID_ISearchResult): each forwards the matching IDispatch call.
HRESULT TypeLibGetTypeInfoCount(uint32_t* count);
HRESULT TypeLibGetTypeInfo(REFIID iface, uint32_t index, ITypeInfo** info);
HRESULT TypeLibGetIDsOfNames(REFIID iface, REFIID riid, OLECHAR** names, uint32_t count,
                             DISPID* ids);
HRESULT TypeLibInvoke(REFIID iface, DISPID id, REFIID riid, uint16_t flags,
                      const DISPPARAMS* params, VARIANT* result, uint32_t* argError,
                      const DispatchMethodCall& call);

// Drops the type information made so far. REQUIRES: no object of the module
// is alive (module unload). Later calls make it again.
void ReleaseTypeLibrary();
