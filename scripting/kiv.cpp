// Kiv: the status page's scripting object (see kiv.h).
#include "scripting/kiv.h"

#include <algorithm>
#include <cstdio>
#include <new>

#include "platform/bstr_text.h"
#include "platform/word_fold.h"
#include "scripting/status_report.h"
#include "services/error_log.h"
#include "services/identifiers.h"
#include "services/module_lock.h"
#include "services/public_names.h"
#include "services/settings.h"
#include "services/type_library.h"
#include "store/body_store.h"
#include "store/process_stores.h"

namespace {

constexpr const char* kOutOfRange = "outofrange";

// Hands 8-bit text to the caller as a new BSTR.
HRESULT ReturnText(const std::string& text, BSTR* out) {
    if (!out) return E_POINTER;
    *out = BstrFromAnsi(text);
    return S_OK;
}

bool IsPersistenceInterface(REFIID riid) {
    return riid == IID_IPersistStreamInit || riid == IID_IPersistStorage ||
           riid == IID_IPersistPropertyBag;
}

}  // namespace

Kiv::Kiv() { ModuleLockAdd(); }

Kiv::~Kiv() {
    // The site goes while this object still counts in the module lock.
    m_site.Reset();
    ModuleLockRelease();
}

// --- IUnknown ---

HRESULT Kiv::QueryInterface(REFIID riid, void** object) {
    if (!object) return E_POINTER;
    *object = nullptr;
    if (riid == IID_IUnknown || riid == IID_IKiv || riid == IID_IDispatch)
        *object = static_cast<IKiv*>(this);
    else if (riid == IID_IObjectWithSite)
        *object = static_cast<IObjectWithSite*>(this);
    else if (riid == IID_IObjectSafety)
        *object = static_cast<IObjectSafety*>(this);
    else
        return E_NOINTERFACE;
    AddRef();
    return S_OK;
}

ULONG Kiv::AddRef() { return m_references.fetch_add(1) + 1; }

ULONG Kiv::Release() {
    const ULONG left = m_references.fetch_sub(1) - 1;
    if (left == 0) delete this;
    return left;
}

// --- IDispatch ---

HRESULT Kiv::GetTypeInfoCount(uint32_t* count) { return TypeLibGetTypeInfoCount(count); }

HRESULT Kiv::GetTypeInfo(uint32_t index, LCID, ITypeInfo** info) {
    return TypeLibGetTypeInfo(IID_IKiv, index, info);
}

HRESULT Kiv::GetIDsOfNames(REFIID riid, OLECHAR** names, uint32_t count, LCID, DISPID* ids) {
    return TypeLibGetIDsOfNames(IID_IKiv, riid, names, count, ids);
}

HRESULT Kiv::Invoke(DISPID id, REFIID riid, LCID, uint16_t flags, DISPPARAMS* params,
                    VARIANT* result, EXCEPINFO* exception, uint32_t* argError) {
    m_refusal.clear();
    const HRESULT hr = TypeLibInvoke(
        IID_IKiv, id, riid, flags, params, result, argError,
        [this](DISPID method, CDispatchArgs& args) { return Dispatch(method, args); });
    if (hr == DISP_E_EXCEPTION && exception) {
        *exception = EXCEPINFO{};
        exception->scode = E_INVALIDARG;
        exception->bstrDescription = BstrFromAnsi(m_refusal);
    }
    return hr;
}

HRESULT Kiv::Dispatch(DISPID id, CDispatchArgs& args) {
    switch (id) {
        case kDispIdGetVersion:
            return get_version(args.RetvalBstr());
        case kDispIdClearPageCache:
            return clear_page_cache();
        case kDispIdGetPageCacheCount:
            return get_page_cache_count(args.RetvalLong());
        case kDispIdGetAverageSearchTime:
            return get_average_search_time(args.RetvalBstr());
        case kDispIdGetCacheTerms:
            return get_cache_terms(args.RetvalLong());
        case kDispIdGetCacheDays:
            return get_cache_days(args.RetvalLong());
        case kDispIdSetCacheTerms:
            return set_cache_terms(args.InLong(0));
        case kDispIdSetCacheDays:
            return set_cache_days(args.InLong(0));
        case kDispIdGetSearchCacheCount:
            return get_search_cache_count(args.RetvalLong());
        case kDispIdGetSearchCacheTerm:
            return get_search_cache_term(args.InLong(0), args.RetvalBstr());
        case kDispIdDeleteSearchTerm:
            return delete_search_term(args.InBstr(0));
        case kDispIdGetStatus:
            return GetStatus(args.RetvalBstr());
    }
    return DISP_E_MEMBERNOTFOUND;
}

// --- IKiv ---

HRESULT Kiv::get_version(BSTR* version) {
    char text[16];
    std::snprintf(text, sizeof text, "%.2f", 1.0);
    return ReturnText(text, version);
}

HRESULT Kiv::clear_page_cache() {
    if (!g_pageStore) return S_OK;
    // The page-name files go too: they hold every page's address.
    return g_pageStore->Clear(CBodyStore::ClearedFiles::kBucketsAndPageNames) ? S_OK : E_FAIL;
}

HRESULT Kiv::get_page_cache_count(int32_t* count) {
    if (!count) return E_POINTER;
    *count = PageCount();
    return S_OK;
}

HRESULT Kiv::get_average_search_time(BSTR* search_time) {
    return ReturnText(TimingText(), search_time);
}

HRESULT Kiv::get_cache_terms(int32_t* terms) {
    if (!terms) return E_POINTER;
    LoadSettings();
    *terms = g_settings.SearchTerms;
    return S_OK;
}

HRESULT Kiv::get_cache_days(int32_t* days) {
    if (!days) return E_POINTER;
    LoadSettings();
    *days = g_settings.PageExpirySeconds / kSecondsPerDay;  // truncated toward zero
    return S_OK;
}

HRESULT Kiv::Refuse(const CacheSettingRange& range, int32_t number) {
    m_refusal = CacheSettingRefusal(range, std::to_string(number));
    return DISP_E_EXCEPTION;
}

HRESULT Kiv::set_cache_terms(int32_t terms) {
    // A negative number of terms would empty the term list at its next save.
    if (!kCacheTermsRange.Holds(terms)) return Refuse(kCacheTermsRange, terms);
    g_settings.SearchTerms = terms;
    if (!SaveSetting(&Settings::SearchTerms)) return E_FAIL;  // why is in the error log
    // A lower limit takes effect at once: the stored list is trimmed to it
    // (a save trims to the setting), not at the next search.
    g_termCache.Save(true);
    g_termCache.ClearTerms();
    return S_OK;
}

HRESULT Kiv::set_cache_days(int32_t days) {
    // A negative expiry drops every page older than now at the next capture;
    // days x 86400 must fit the signed 32-bit setting.
    if (!kCacheDaysRange.Holds(days)) return Refuse(kCacheDaysRange, days);
    g_settings.PageExpirySeconds = days * kSecondsPerDay;
    return SaveSetting(&Settings::PageExpirySeconds) ? S_OK : E_FAIL;  // why is in the error log
}

HRESULT Kiv::get_search_cache_count(int32_t* count) {
    if (!count) return E_POINTER;
    m_terms.Merge();
    *count = m_terms.Count();
    return S_OK;
}

HRESULT Kiv::get_search_cache_term(int32_t term, BSTR* pTerm) {
    std::string text;
    if (!m_terms.TermAt(term, text)) text = kOutOfRange;
    return ReturnText(text, pTerm);
}

HRESULT Kiv::delete_search_term(BSTR term) {
    // As the search box holds it; a missing string is the empty text.
    const std::string text = SearchBoxText(BstrView(term));
    g_termCache.Merge();
    g_termCache.RemoveTerm(text);
    const bool emptied = g_termCache.Count() == 0;
    const bool saved = g_termCache.Save(false);
    g_termCache.ClearTerms();
    if (!saved) {
        LogError("The search term was not deleted: the term record could not be written");
        return E_FAIL;
    }
    // With the last term gone, the term store's file goes too: the bytes of
    // deleted terms could otherwise stay readable in its free space.
    if (emptied && g_termStore && !g_termStore->Clear()) return E_FAIL;  // why is logged
    return S_OK;
}

HRESULT Kiv::GetStatus(BSTR* status) {
    if (!status) return E_POINTER;
    BuildStatusReport(m_statusText);
    return ReturnText(m_statusText, status);
}

// --- IObjectWithSite ---

HRESULT Kiv::SetSite(IUnknown* site) {
    m_site = CInterfacePtr<IUnknown>::Retain(site);
    return S_OK;
}

HRESULT Kiv::GetSite(REFIID riid, void** site) {
    if (!site) return E_POINTER;
    if (m_site) return m_site->QueryInterface(riid, site);
    *site = nullptr;
    return E_FAIL;
}

// --- IObjectSafety ---

HRESULT Kiv::GetInterfaceSafetyOptions(REFIID riid, uint32_t* supportedOptions,
                                       uint32_t* enabledOptions) {
    if (!QueryFor<IUnknown>(static_cast<IKiv*>(this), riid)) return E_NOINTERFACE;
    if (!supportedOptions || !enabledOptions) return S_OK;
    if (riid == IID_IDispatch) {
        *supportedOptions = INTERFACESAFE_FOR_UNTRUSTED_CALLER;
    } else if (IsPersistenceInterface(riid)) {
        *supportedOptions = INTERFACESAFE_FOR_UNTRUSTED_DATA;
    } else {
        *supportedOptions = 0;
        *enabledOptions = 0;
        return E_FAIL;
    }
    *enabledOptions = m_safetyOptions & *supportedOptions;
    return S_OK;
}

HRESULT Kiv::SetInterfaceSafetyOptions(REFIID riid, uint32_t optionSetMask,
                                       uint32_t enabledOptions) {
    if (optionSetMask == 0 || enabledOptions == 0) return E_FAIL;
    if (!QueryFor<IUnknown>(static_cast<IKiv*>(this), riid)) return E_NOINTERFACE;
    m_safetyOptions |= optionSetMask & enabledOptions;
    if (riid == IID_IDispatch && (m_safetyOptions & INTERFACESAFE_FOR_UNTRUSTED_CALLER))
        return S_OK;
    if (IsPersistenceInterface(riid) && (m_safetyOptions & INTERFACESAFE_FOR_UNTRUSTED_DATA))
        return S_OK;
    return E_FAIL;
}

// --- creation ---

HRESULT CreateKivInstance(REFIID riid, void** object) {
    if (!object) return E_POINTER;
    *object = nullptr;
    Kiv* kiv = new (std::nothrow) Kiv();
    if (!kiv) return E_OUTOFMEMORY;
    // Hold the object while it is asked; a refused interface destroys it.
    const CInterfacePtr<IKiv> hold = CInterfacePtr<IKiv>::Retain(kiv);
    return hold->QueryInterface(riid, object);
}
