// The band site as the programs play it for a Trove in the toolbar
// role: the host window that parents the band (IOleWindow), the focus
// notifications (IInputObjectSite), and the way to the browser that the
// toolbar navigates (IOleCommandTarget, then IServiceProvider with the
// service SID_SWebBrowserApp). Used on the thread that created the band.
#pragma once

#include "apps/common/com_object.h"
#include "browser/browser_interfaces.h"
#include "platform/com/interface_ptr.h"

class CBandSite : private CRefCounted,
                  public IOleWindow,
                  public IInputObjectSite,
                  public IOleCommandTarget,
                  public IServiceProvider {
  public:
    // A site whose host window is hostWindow and whose browser is browser
    // (one reference kept). One reference for the caller.
    static CInterfacePtr<CBandSite> Create(HWND hostWindow, IWebBrowser2* browser);

    HRESULT QueryInterface(REFIID riid, void** object) override;
    ULONG AddRef() override { return AddReference(); }
    ULONG Release() override { return ReleaseReference(); }

    // IOleWindow.
    HRESULT GetWindow(HWND* window) override;
    HRESULT ContextSensitiveHelp(BOOL) override { return S_OK; }

    // IInputObjectSite: remembers whether the band holds the focus.
    HRESULT OnFocusChangeIS(IUnknown* object, BOOL hasFocus) override;
    bool BandHasFocus() const { return m_bandHasFocus; }

    // IServiceProvider: the browser under SID_SWebBrowserApp.
    HRESULT QueryService(REFGUID service, REFIID riid, void** object) override;

  private:
    CBandSite(HWND hostWindow, IWebBrowser2* browser);
    ~CBandSite() override;

    HWND m_hostWindow;
    CInterfacePtr<IWebBrowser2> m_browser;
    bool m_bandHasFocus = false;
};
