// Kiv: the object that the status page "kiv.htm" scripts. Its dual interface
// IKiv gives the status report, the stored page count, the timing text, the
// two cache settings (search terms kept, days a page is kept) and the list of
// remembered search terms; scripts call it by name through IDispatch, served
// from the type library (services/type_library.h). It also answers
// IObjectWithSite and IObjectSafety (it declares itself safe for scripting).
//
// Reference counted (atomic); each live object adds 1 to the module lock
// count. Methods run on the thread of the window that shows the status page;
// the object's own term list and status text are used by that thread only.
#pragma once

#include <atomic>
#include <cstdint>
#include <string>

#include "platform/com/dispatch.h"
#include "platform/com/interface_ptr.h"
#include "platform/com/object_safety.h"
#include "platform/com/object_with_site.h"
#include "search/search_term_cache.h"
#include "services/public_names.h"

class CDispatchArgs;

// Seconds per day for the cache-days setting.
constexpr int32_t kSecondsPerDay = 86400;

// The scripting interface, in slot order; dispatch identifiers in
// services/type_library.h. Every method returns S_OK (E_POINTER for a missing
// out pointer, which a dispatch call never passes), except the two setters,
// which refuse a number outside the setting's range (kCacheDaysRange,
// kCacheTermsRange) with DISP_E_EXCEPTION: a dispatch call gets the command
// line's message for it as the exception's description, and nothing is saved.
class IKiv : public IDispatch {
  public:
    virtual HRESULT get_version(BSTR* version) = 0;
    virtual HRESULT clear_page_cache() = 0;
    virtual HRESULT get_page_cache_count(int32_t* count) = 0;
    virtual HRESULT get_average_search_time(BSTR* search_time) = 0;
    virtual HRESULT get_cache_terms(int32_t* terms) = 0;
    virtual HRESULT get_cache_days(int32_t* days) = 0;
    virtual HRESULT set_cache_terms(int32_t terms) = 0;
    virtual HRESULT set_cache_days(int32_t days) = 0;
    virtual HRESULT get_search_cache_count(int32_t* count) = 0;
    virtual HRESULT get_search_cache_term(int32_t term, BSTR* pTerm) = 0;
    virtual HRESULT delete_search_term(BSTR term) = 0;
    virtual HRESULT GetStatus(BSTR* status) = 0;

  protected:
    ~IKiv() = default;
};

class Kiv final : public IKiv, public IObjectWithSite, public IObjectSafety {
  public:
    Kiv();
    Kiv(const Kiv&) = delete;
    Kiv& operator=(const Kiv&) = delete;

    // IUnknown: IUnknown, IKiv, IDispatch (the same as IKiv),
    // IObjectWithSite, IObjectSafety.
    HRESULT QueryInterface(REFIID riid, void** object) override;
    ULONG AddRef() override;
    ULONG Release() override;

    // IDispatch, from the type library's description of IKiv.
    HRESULT GetTypeInfoCount(uint32_t* count) override;
    HRESULT GetTypeInfo(uint32_t index, LCID lcid, ITypeInfo** info) override;
    HRESULT GetIDsOfNames(REFIID riid, OLECHAR** names, uint32_t count, LCID lcid,
                          DISPID* ids) override;
    HRESULT Invoke(DISPID id, REFIID riid, LCID lcid, uint16_t flags, DISPPARAMS* params,
                   VARIANT* result, EXCEPINFO* exception, uint32_t* argError) override;

    // IKiv.
    HRESULT get_version(BSTR* version) override;
    HRESULT clear_page_cache() override;
    HRESULT get_page_cache_count(int32_t* count) override;
    HRESULT get_average_search_time(BSTR* search_time) override;
    HRESULT get_cache_terms(int32_t* terms) override;
    HRESULT get_cache_days(int32_t* days) override;
    // Each writes only its own value, so that a change another process made
    // to the other one is kept.
    HRESULT set_cache_terms(int32_t terms) override;
    HRESULT set_cache_days(int32_t days) override;
    HRESULT get_search_cache_count(int32_t* count) override;
    HRESULT get_search_cache_term(int32_t term, BSTR* pTerm) override;
    HRESULT delete_search_term(BSTR term) override;
    HRESULT GetStatus(BSTR* status) override;

    // IObjectWithSite.
    HRESULT SetSite(IUnknown* site) override;
    HRESULT GetSite(REFIID riid, void** site) override;

    // IObjectSafety.
    HRESULT GetInterfaceSafetyOptions(REFIID riid, uint32_t* supportedOptions,
                                      uint32_t* enabledOptions) override;
    HRESULT SetInterfaceSafetyOptions(REFIID riid, uint32_t optionSetMask,
                                      uint32_t enabledOptions) override;

  private:
    ~Kiv();
    HRESULT Dispatch(DISPID id, CDispatchArgs& args);
    // Keeps the message for a number outside range; gives DISP_E_EXCEPTION.
    HRESULT Refuse(const CacheSettingRange& range, int32_t number);

    CInterfacePtr<IUnknown> m_site;
    uint32_t m_safetyOptions = 0;
    std::atomic<ULONG> m_references{0};
    CSearchTermCache m_terms;
    std::string m_statusText;
    std::string m_refusal;  // why the last setter refused its number, for Invoke
};

// Creates a Kiv object and asks it for riid (the class factory's work after
// its own checks). *object is set to null first; E_POINTER without object,
// E_OUTOFMEMORY when the object cannot be made, else the QueryInterface
// result (the object is freed again when that fails).
HRESULT CreateKivInstance(REFIID riid, void** object);
