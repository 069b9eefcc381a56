// Fakes for the band tests: a browser with pages, documents and an event
// connection, and a band site with a host window, focus reports and the way
// to the browser. Each answers only the interfaces it is configured to, and
// counts its references so that tests can see leaks.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "browser/band_interfaces.h"
#include "browser/browser_interfaces.h"
#include "platform/bstr_text.h"
#include "platform/com/dispatch.h"

// Reference counting for the fakes. They live on the test's stack, so the
// count only records; nothing is deleted at 0.
class CFakeCounted {
  public:
    ULONG AddReference() { return ++m_references; }
    ULONG ReleaseReference() { return --m_references; }
    // References beyond the one the test holds.
    int Held() const { return static_cast<int>(m_references) - 1; }

  private:
    ULONG m_references = 1;
};

#define FAKE_UNKNOWN_COUNTING                          \
    ULONG AddRef() override { return AddReference(); } \
    ULONG Release() override { return ReleaseReference(); }

class CFakeElement : public IHTMLElement, public CFakeCounted {
  public:
    explicit CFakeElement(std::string html) : m_html(std::move(html)) {}
    HRESULT QueryInterface(REFIID riid, void** object) override {
        if (riid != IID_IUnknown && riid != IID_IHTMLElement) return E_NOINTERFACE;
        *object = static_cast<IHTMLElement*>(this);
        AddRef();
        return S_OK;
    }
    FAKE_UNKNOWN_COUNTING
    HRESULT get_outerHTML(BSTR* html) override {
        *html = BstrFromUtf8(m_html);
        return S_OK;
    }

  private:
    std::string m_html;
};

struct CFakePage {
    std::string title;
    std::string bodyHtml;
};

// A document made for one get_Document call; it deletes itself at 0.
class CFakeDocument final : public IHTMLDocument2 {
  public:
    CFakeDocument(std::string url, CFakePage page)
        : m_url(std::move(url)), m_page(std::move(page)), m_body(m_page.bodyHtml) {}
    HRESULT QueryInterface(REFIID riid, void** object) override {
        if (riid != IID_IUnknown && riid != IID_IHTMLDocument2) return E_NOINTERFACE;
        *object = static_cast<IHTMLDocument2*>(this);
        AddRef();
        return S_OK;
    }
    ULONG AddRef() override { return ++m_references; }
    ULONG Release() override {
        const ULONG left = --m_references;
        if (left == 0) delete this;
        return left;
    }
    HRESULT get_URL(BSTR* url) override {
        *url = BstrFromUtf8(m_url);
        return S_OK;
    }
    HRESULT get_title(BSTR* title) override {
        *title = BstrFromUtf8(m_page.title);
        return S_OK;
    }
    HRESULT get_body(IHTMLElement** body) override {
        m_body.AddRef();
        *body = &m_body;
        return S_OK;
    }

  private:
    ~CFakeDocument() = default;
    ULONG m_references = 1;
    std::string m_url;
    CFakePage m_page;
    CFakeElement m_body;
};

// A browser: pages by address, the address shown, the calls made, and the
// event sinks connected. Navigating to a known page fires DocumentComplete
// to every connected sink, as the browser does when the page has loaded.
class CFakeBrowser : public IWebBrowser2, public IBrowserEventConnection, public CFakeCounted {
  public:
    HRESULT QueryInterface(REFIID riid, void** object) override {
        if (!object) return E_POINTER;
        *object = nullptr;
        if (riid == IID_IUnknown || riid == IID_IWebBrowser2) {
            *object = static_cast<IWebBrowser2*>(this);
        } else if (riid == IID_IBrowserEventConnection && m_offersEvents) {
            *object = static_cast<IBrowserEventConnection*>(this);
        } else {
            return E_NOINTERFACE;
        }
        AddRef();
        return S_OK;
    }
    FAKE_UNKNOWN_COUNTING

    HRESULT get_Document(IUnknown** document) override {
        *document = nullptr;
        auto page = m_pages.find(m_location);
        if (page == m_pages.end()) return S_OK;
        *document = new CFakeDocument(m_location, page->second);
        return S_OK;
    }
    HRESULT get_LocationURL(BSTR* url) override {
        ++m_locationReads;
        *url = BstrFromUtf8(m_location);
        return S_OK;
    }
    HRESULT Stop() override {
        ++m_stops;
        return S_OK;
    }
    HRESULT Navigate(BSTR url, int32_t flags, BSTR frame, BSTR postData, BSTR headers) override {
        m_location = BstrToUtf8(url);
        m_navigations.push_back(m_location);
        m_extraArgumentsEmpty = flags == 0 && SysStringLen(frame) == 0 &&
                                SysStringLen(postData) == 0 && SysStringLen(headers) == 0;
        if (m_pages.count(m_location)) FireEvent(DISPID_DOCUMENTCOMPLETE);
        return S_OK;
    }

    HRESULT Advise(IUnknown* sink, uint32_t* cookie) override {
        IDispatch* dispatch = nullptr;
        if (FAILED(sink->QueryInterface(IID_IDispatch, reinterpret_cast<void**>(&dispatch)))) {
            return E_NOINTERFACE;
        }
        m_sinks[m_nextCookie] = dispatch;
        *cookie = m_nextCookie++;
        ++m_advises;
        return S_OK;
    }
    HRESULT Unadvise(uint32_t cookie) override {
        auto sink = m_sinks.find(cookie);
        if (sink == m_sinks.end()) return E_INVALIDARG;
        sink->second->Release();
        m_sinks.erase(sink);
        ++m_unadvises;
        return S_OK;
    }

    // Delivers an event to every connected sink, as the browser does.
    void FireEvent(DISPID id) {
        std::map<uint32_t, IDispatch*> sinks = m_sinks;  // a sink may disconnect
        for (auto& [cookie, sink] : sinks) {
            DISPPARAMS params{nullptr, nullptr, 0, 0};
            sink->Invoke(id, IID_NULL, 0, DISPATCH_METHOD, &params, nullptr, nullptr, nullptr);
        }
    }
    // The browser closes: OnQuit to every sink.
    void Quit() { FireEvent(DISPID_ONQUIT); }

    void AddPage(const std::string& url, CFakePage page) { m_pages[url] = std::move(page); }

    std::map<std::string, CFakePage> m_pages;
    std::string m_location;
    std::vector<std::string> m_navigations;
    std::map<uint32_t, IDispatch*> m_sinks;
    uint32_t m_nextCookie = 1;
    bool m_offersEvents = true;
    bool m_extraArgumentsEmpty = false;
    int m_locationReads = 0;
    int m_stops = 0;
    int m_advises = 0;
    int m_unadvises = 0;
};

// The toolbar's band site: the host window, focus reports, and the browser
// under SID_SWebBrowserApp (through IOleCommandTarget and IServiceProvider).
// Interfaces can be switched off one by one; it can also answer
// IWebBrowser2 itself (a band site that is a browser too).
class CFakeBandSite : public IOleWindow,
                      public IInputObjectSite,
                      public IOleCommandTarget,
                      public IServiceProvider,
                      public CFakeCounted {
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
    FAKE_UNKNOWN_COUNTING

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
