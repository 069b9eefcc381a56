// The band site the command line plays (see band_site.h).
#include "apps/common/band_site.h"

// The object starts with the one reference CRefCounted gives it, and that reference goes to the
// caller inside the returned pointer.
CInterfacePtr<CBandSite> CBandSite::Create(HWND hostWindow, IWebBrowser2* browser) {
    return CInterfacePtr<CBandSite>(new CBandSite(hostWindow, browser));
}

CBandSite::CBandSite(HWND hostWindow, IWebBrowser2* browser)
    : m_hostWindow(hostWindow), m_browser(CInterfacePtr<IWebBrowser2>::Retain(browser)) {}

CBandSite::~CBandSite() = default;

HRESULT CBandSite::QueryInterface(REFIID riid, void** object) {
    if (!object) return E_POINTER;
    // IUnknown is answered through IOleWindow only, so every query for IUnknown yields the same
    // pointer, as COM identity requires.
    if (riid == IID_IUnknown || riid == IID_IOleWindow)
        return GiveInterface(static_cast<IOleWindow*>(this), object);
    if (riid == IID_IInputObjectSite)
        return GiveInterface(static_cast<IInputObjectSite*>(this), object);
    if (riid == IID_IOleCommandTarget)
        return GiveInterface(static_cast<IOleCommandTarget*>(this), object);
    if (riid == IID_IServiceProvider)
        return GiveInterface(static_cast<IServiceProvider*>(this), object);
    *object = nullptr;
    return E_NOINTERFACE;
}

HRESULT CBandSite::GetWindow(HWND* window) {
    if (!window) return E_INVALIDARG;
    *window = m_hostWindow;
    return S_OK;
}

HRESULT CBandSite::OnFocusChangeIS(IUnknown*, BOOL hasFocus) {
    // Any nonzero BOOL counts as focus.
    m_bandHasFocus = hasFocus != 0;
    return S_OK;
}

HRESULT CBandSite::QueryService(REFGUID service, REFIID riid, void** object) {
    if (!object) return E_POINTER;
    *object = nullptr;
    // Only SID_SWebBrowserApp is served; riid then goes to the browser itself, so the caller gets
    // whichever of the browser's interfaces it asked for.
    if (!(service == SID_SWebBrowserApp) || !m_browser) return E_NOINTERFACE;
    return m_browser->QueryInterface(riid, object);
}
