// A fake of the band site the toolbar is placed in: the host window, focus
// reports and the way to the browser. It answers only the interfaces it is
// configured to, and counts its references so that tests can see leaks.
#pragma once

#include <vector>

#include "browser/band_interfaces.h"
#include "support/fake_browser.h"

// The toolbar's band site: the host window, focus reports, and the browser
// under SID_SWebBrowserApp (through IOleCommandTarget and IServiceProvider).
// Interfaces can be switched off one by one; it can also answer
// IWebBrowser2 itself (a band site that is a browser too).
class CFakeBandSite
    : public CFakeUnknown<IOleWindow, IInputObjectSite, IOleCommandTarget, IServiceProvider> {
  public:
    CFakeBandSite(HWND host, IWebBrowser2* browser) : m_host(host), m_browser(browser) {}

    HRESULT QueryInterface(REFIID riid, void** object) override {
        if (!object) return E_POINTER;
        *object = nullptr;
        if (riid == IID_IUnknown || (riid == IID_IOleWindow && m_offersWindow)) {
            *object = static_cast<IOleWindow*>(this);
        } else if (riid == IID_IInputObjectSite && m_offersFocusSite) {
            *object = static_cast<IInputObjectSite*>(this);
        } else if (riid == IID_IOleCommandTarget && m_offersCommandTarget) {
            *object = static_cast<IOleCommandTarget*>(this);
        } else if (riid == IID_IServiceProvider && m_offersServices) {
            *object = static_cast<IServiceProvider*>(this);
        } else if (riid == IID_IWebBrowser2 && m_answersAsBrowser && m_browser) {
            return m_browser->QueryInterface(riid, object);
        } else {
            return E_NOINTERFACE;
        }
        AddRef();
        return S_OK;
    }

    HRESULT GetWindow(HWND* window) override {
        *window = m_host;
        return S_OK;
    }
    HRESULT ContextSensitiveHelp(BOOL) override { return S_OK; }

    HRESULT OnFocusChangeIS(IUnknown* object, BOOL hasFocus) override {
        m_focusReports.push_back(hasFocus != 0);
        m_focusObject = object;
        return S_OK;
    }

    HRESULT QueryService(REFGUID service, REFIID riid, void** object) override {
        *object = nullptr;
        if (service != SID_SWebBrowserApp || !m_browser) return E_NOINTERFACE;
        return m_browser->QueryInterface(riid, object);
    }

    HWND m_host;
    IWebBrowser2* m_browser;
    bool m_offersWindow = true;
    bool m_offersFocusSite = true;
    bool m_offersCommandTarget = true;
    bool m_offersServices = true;
    bool m_answersAsBrowser = false;
    std::vector<bool> m_focusReports;
    IUnknown* m_focusObject = nullptr;
};
