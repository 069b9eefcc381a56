// Trove: identity and aggregation, SetSite in both roles, the band and
// input-object methods, and the browser event handler.
#include "browser/trove.h"

#include <new>

#include "platform/com/interface_ptr.h"
#include "services/identifiers.h"
#include "services/module_lock.h"
#include "services/type_library.h"

// --- identity and lifetime ---------------------------------------------------

HRESULT Trove::CreateInstance(IUnknown* outer, REFIID riid, void** object) {
    if (object == nullptr) return E_POINTER;
    *object = nullptr;
    if (outer != nullptr && riid != IID_IUnknown) return CLASS_E_NOAGGREGATION;
    Trove* trove = new (std::nothrow) Trove(outer);
    if (trove == nullptr) return E_OUTOFMEMORY;
    // Hold the object while it is asked; a refused interface destroys it.
    const CInterfacePtr<IUnknown> hold = CInterfacePtr<IUnknown>::Retain(&trove->m_inner);
    return hold->QueryInterface(riid, object);
}

Trove::Trove(IUnknown* outer) : m_inner(*this), m_outer(outer != nullptr ? outer : &m_inner) {
    ModuleLockAdd();
    m_band.Toolbar().Edit().SetOwner(this);
}

Trove::~Trove() {
    // The sites go while this object still counts in the module lock.
    m_focusSite.Reset();
    m_browser.Reset();
    // m_band, destroyed after this body, destroys the windows.
    m_band.Toolbar().Edit().SetOwner(nullptr);
    ModuleLockRelease();
}

HRESULT Trove::CInnerUnknown::QueryInterface(REFIID riid, void** object) {
    if (object == nullptr) return E_POINTER;
    *object = nullptr;
    Trove& t = m_owner;
    if (riid == IID_IUnknown) {
        *object = static_cast<IUnknown*>(this);
    } else if (riid == IID_ITrove || riid == IID_IDispatch) {
        *object = static_cast<ITrove*>(&t);
    } else if (riid == IID_IOleWindow || riid == IID_IDockingWindow || riid == IID_IDeskBand) {
        *object = static_cast<IDeskBand*>(&t);
    } else if (riid == IID_IObjectWithSite) {
        *object = static_cast<IObjectWithSite*>(&t);
    } else if (riid == IID_IInputObject) {
        *object = static_cast<IInputObject*>(&t);
    } else {
        return E_NOINTERFACE;
    }
    static_cast<IUnknown*>(*object)->AddRef();
    return S_OK;
}

ULONG Trove::CInnerUnknown::AddRef() { return ++m_owner.m_references; }

ULONG Trove::CInnerUnknown::Release() {
    const ULONG left = --m_owner.m_references;
    if (left == 0) delete &m_owner;
    return left;
}

HRESULT Trove::QueryInterface(REFIID riid, void** object) {
    return m_outer->QueryInterface(riid, object);
}
ULONG Trove::AddRef() { return m_outer->AddRef(); }
ULONG Trove::Release() { return m_outer->Release(); }

// --- IOleWindow, IDockingWindow, IDeskBand -----------------------------------

HRESULT Trove::GetWindow(HWND* window) {
    if (window == nullptr) return E_INVALIDARG;
    *window = m_band.Toolbar().Window();
    return S_OK;
}

HRESULT Trove::ContextSensitiveHelp(BOOL) { return S_OK; }

HRESULT Trove::ShowDW(BOOL show) {
    if (m_band.Toolbar().HasWindow())
        ShowWindow(m_band.Toolbar().Window(), show ? SW_SHOW : SW_HIDE);
    return S_OK;
}

HRESULT Trove::CloseDW(DWORD) { return ShowDW(0); }

HRESULT Trove::ResizeBorderDW(const RECT*, IUnknown*, BOOL) { return E_NOTIMPL; }

HRESULT Trove::GetBandInfo(DWORD, DWORD, DESKBANDINFO* info) {
    if (info == nullptr) return S_OK;
    if (info->dwMask & DBIM_MINSIZE) info->ptMinSize = {kBandMinWidth, kBandMinHeight};
    if (info->dwMask & DBIM_MAXSIZE) info->ptMaxSize = {0, -1};
    if (info->dwMask & DBIM_INTEGRAL) info->ptIntegral = {1, 1};
    if (info->dwMask & DBIM_ACTUAL) info->ptActual = {kBandMinWidth, kBandMinHeight};
    if (info->dwMask & DBIM_TITLE) {
        static_assert(sizeof kBandTitle / sizeof kBandTitle[0] <= kBandTitleChars);
        for (size_t i = 0; i < sizeof kBandTitle / sizeof kBandTitle[0]; ++i) {
            info->wszTitle[i] = kBandTitle[i];
        }
    }
    if (info->dwMask & DBIM_BKCOLOR) info->dwMask &= ~DBIM_BKCOLOR;  // the host's background
    if (info->dwMask & DBIM_MODEFLAGS) info->dwModeFlags = DBIMF_VARIABLEHEIGHT;
    return S_OK;
}

// --- IObjectWithSite ---------------------------------------------------------

HRESULT Trove::SetSite(IUnknown* site) {
    // A band site being left takes the toolbar's browser with it, and focus
    // changes have nowhere to go until the next site.
    if (m_focusSite) {
        m_band.Toolbar().SetBrowser(nullptr);
        m_focusSite.Reset();
    }
    // Being taken off the site ends there: the browser and the event
    // connection stay until the browser quits, as events may still come.
    if (site == nullptr) return S_OK;
    // Each new site is asked for its window afresh; none until it answers.
    m_hostWindow = nullptr;
    // A site that is a browser makes this object its helper: it connects to
    // the browser's events, once for its life (a second browser is not
    // followed, as the one connection's cookie is all it keeps).
    if (!m_browser) {
        if (CInterfacePtr<IWebBrowser2> browser = QueryFor<IWebBrowser2>(site, IID_IWebBrowser2)) {
            m_browser = std::move(browser);
            if (!ConnectEvents()) return E_FAIL;
        }
    }
    // The rest makes the toolbar band, which needs a window to live in. The
    // browser gives none, so in the helper role SetSite ends here with
    // E_FAIL, and the browser keeps the object for its events all the same.
    if (CInterfacePtr<IOleWindow> window = QueryFor<IOleWindow>(site, IID_IOleWindow)) {
        HWND host = nullptr;
        if (SUCCEEDED(window->GetWindow(&host))) m_hostWindow = host;
    }
    if (m_hostWindow == nullptr || !IsWindow(m_hostWindow)) return E_FAIL;
    // The band window covers the host's client area; it is made once and
    // moved to the new host when sited again.
    if (!m_band.Create(m_hostWindow)) return E_FAIL;
    // A band site must hear when the band gains or loses the keyboard focus.
    m_focusSite = QueryFor<IInputObjectSite>(site, IID_IInputObjectSite);
    if (!m_focusSite) return E_FAIL;
    // The browser the toolbar navigates is a service reached through the
    // site's command target. A site without it still has a working band
    // whose commands search without navigating.
    CInterfacePtr<IServiceProvider> services;
    {
        CInterfacePtr<IOleCommandTarget> target =
            QueryFor<IOleCommandTarget>(site, IID_IOleCommandTarget);
        if (!target) return S_OK;
        services = QueryFor<IServiceProvider>(target.Get(), IID_IServiceProvider);
    }
    if (!services) return S_OK;
    CInterfacePtr<IWebBrowser2> navigator;
    navigator.Obtained(
        services->QueryService(SID_SWebBrowserApp, IID_IWebBrowser2, navigator.ReceiveVoid()));
    services.Reset();
    m_band.Toolbar().SetBrowser(navigator.Get());
    return S_OK;
}

HRESULT Trove::GetSite(REFIID riid, void** site) {
    if (site == nullptr) return E_POINTER;
    *site = nullptr;
    if (!m_focusSite) return E_FAIL;
    return m_focusSite->QueryInterface(riid, site);
}

bool Trove::ConnectEvents() {
    CInterfacePtr<IBrowserEventConnection> connection =
        QueryFor<IBrowserEventConnection>(m_browser.Get(), IID_IBrowserEventConnection);
    if (!connection) return false;
    uint32_t cookie = 0;
    const HRESULT hr = connection->Advise(static_cast<ITrove*>(this), &cookie);
    if (FAILED(hr) || cookie == 0) return false;
    m_adviseCookie = cookie;
    return true;
}

void Trove::DisconnectEvents() {
    if (!m_browser || m_adviseCookie == 0) return;
    const uint32_t cookie = m_adviseCookie;
    m_adviseCookie = 0;
    CInterfacePtr<IBrowserEventConnection> connection =
        QueryFor<IBrowserEventConnection>(m_browser.Get(), IID_IBrowserEventConnection);
    if (connection) connection->Unadvise(cookie);
}

// --- IInputObject ------------------------------------------------------------

HRESULT Trove::UIActivateIO(BOOL activate, MSG*) {
    if (activate && m_band.Toolbar().Edit().HasWindow()) SetFocus(m_band.Toolbar().Edit().Window());
    return S_OK;
}

HRESULT Trove::HasFocusIO() {
    const HWND focus = GetFocus();
    if (focus == nullptr) return S_FALSE;
    return focus == m_band.Toolbar().Window() || focus == m_band.Toolbar().Edit().Window()
               ? S_OK
               : S_FALSE;
}

HRESULT Trove::TranslateAcceleratorIO(MSG* message) {
    return m_band.Toolbar().Edit().TranslateAcceleratorIO(message);
}

void Trove::NotifyFocus(bool hasFocus) {
    if (!m_focusSite) return;
    CInterfacePtr<IUnknown> self = QueryFor<IUnknown>(this->m_outer, IID_IUnknown);
    m_focusSite->OnFocusChangeIS(self.Get(), hasFocus ? 1 : 0);
}

// --- IDispatch ---------------------------------------------------------------

HRESULT Trove::GetTypeInfoCount(uint32_t* count) { return TypeLibGetTypeInfoCount(count); }

HRESULT Trove::GetTypeInfo(uint32_t index, LCID, ITypeInfo** info) {
    return TypeLibGetTypeInfo(IID_ITrove, index, info);
}

HRESULT Trove::GetIDsOfNames(REFIID riid, OLECHAR** names, uint32_t count, LCID, DISPID* ids) {
    return TypeLibGetIDsOfNames(IID_ITrove, riid, names, count, ids);
}

HRESULT Trove::Invoke(DISPID id, REFIID, LCID, uint16_t, DISPPARAMS* params, VARIANT*, EXCEPINFO*,
                      uint32_t*) {
    if (params == nullptr) return E_INVALIDARG;
    // Disconnecting may drop the browser's reference to this object; keep it
    // alive until the handler is done.
    const CInterfacePtr<ITrove> hold = CInterfacePtr<ITrove>::Retain(this);
    switch (id) {
        case DISPID_DOCUMENTCOMPLETE:
            m_capture.CapturePage(m_browser.Get());
            break;
        case DISPID_ONQUIT:
            DisconnectEvents();
            break;
        default:
            break;
    }
    return S_OK;
}
