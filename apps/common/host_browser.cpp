// The browser, document and body element the command line plays (see
// host_browser.h).
#include "apps/common/host_browser.h"

#include <algorithm>

#include "platform/bstr_text.h"

namespace {

// The body element: its outer HTML, given away to the one reader it has.
class CHostElement : private CRefCounted, public IHTMLElement {
  public:
    explicit CHostElement(CBstr html) : m_html(std::move(html)) {}

    HRESULT QueryInterface(REFIID riid, void** object) override {
        if (!object) return E_POINTER;
        if (riid == IID_IUnknown || riid == IID_IHTMLElement)
            return GiveInterface(static_cast<IHTMLElement*>(this), object);
        *object = nullptr;
        return E_NOINTERFACE;
    }
    ULONG AddRef() override { return AddReference(); }
    ULONG Release() override { return ReleaseReference(); }

    // The module reads a document's body once, on DocumentComplete; it gets
    // the text itself. A second read finds it gone (E_FAIL).
    HRESULT get_outerHTML(BSTR* html) override {
        if (!html) return E_POINTER;
        *html = m_html.Detach();
        return *html ? S_OK : E_FAIL;
    }

  private:
    CBstr m_html;
};

// The top-level document: address, title and body.
class CHostDocument : private CRefCounted, public IHTMLDocument2 {
  public:
    explicit CHostDocument(LoadedPage page)
        : m_address(std::move(page.address)),
          m_title(std::move(page.title)),
          m_body(new CHostElement(std::move(page.bodyHtml))) {}

    HRESULT QueryInterface(REFIID riid, void** object) override {
        if (!object) return E_POINTER;
        if (riid == IID_IUnknown || riid == IID_IHTMLDocument2)
            return GiveInterface(static_cast<IHTMLDocument2*>(this), object);
        *object = nullptr;
        return E_NOINTERFACE;
    }
    ULONG AddRef() override { return AddReference(); }
    ULONG Release() override { return ReleaseReference(); }

    HRESULT get_URL(BSTR* url) override {
        if (!url) return E_POINTER;
        *url = BstrFromUtf16(m_address);
        return *url ? S_OK : E_OUTOFMEMORY;
    }
    HRESULT get_title(BSTR* title) override {
        if (!title) return E_POINTER;
        *title = BstrFromUtf16(m_title);
        return *title ? S_OK : E_OUTOFMEMORY;
    }
    HRESULT get_body(IHTMLElement** body) override {
        if (!body) return E_POINTER;
        return GiveInterface(static_cast<IHTMLElement*>(m_body.Get()),
                             reinterpret_cast<void**>(body));
    }

  private:
    std::u16string m_address;
    std::u16string m_title;
    CInterfacePtr<CHostElement> m_body;
};

}  // namespace

CInterfacePtr<CHostBrowser> CHostBrowser::Create() {
    return CInterfacePtr<CHostBrowser>(new CHostBrowser());
}

HRESULT CHostBrowser::QueryInterface(REFIID riid, void** object) {
    if (!object) return E_POINTER;
    if (riid == IID_IUnknown || riid == IID_IWebBrowser2)
        return GiveInterface(static_cast<IWebBrowser2*>(this), object);
    if (riid == IID_IBrowserEventConnection)
        return GiveInterface(static_cast<IBrowserEventConnection*>(this), object);
    *object = nullptr;
    return E_NOINTERFACE;
}

HRESULT CHostBrowser::get_Document(IUnknown** document) {
    if (!document) return E_POINTER;
    *document = nullptr;
    if (!m_document) return E_FAIL;  // a document is shown only during DocumentComplete
    return GiveInterface(m_document.Get(), reinterpret_cast<void**>(document));
}

HRESULT CHostBrowser::get_LocationURL(BSTR* url) {
    if (!url) return E_POINTER;
    *url = BstrFromUtf16(m_location);
    return *url ? S_OK : E_OUTOFMEMORY;
}

HRESULT CHostBrowser::Stop() {
    if (m_onStop) m_onStop();
    return S_OK;
}

HRESULT CHostBrowser::Navigate(BSTR url, int32_t, BSTR, BSTR, BSTR) {
    m_location = std::u16string(BstrView(url));
    m_navigations.push_back(m_location);
    if (m_onNavigate) m_onNavigate(m_location);
    return S_OK;
}

HRESULT CHostBrowser::Advise(IUnknown* sink, uint32_t* cookie) {
    if (!sink || !cookie) return E_POINTER;
    *cookie = 0;
    CInterfacePtr<IDispatch> dispatch;
    HRESULT hr = sink->QueryInterface(IID_IDispatch, dispatch.ReceiveVoid());
    if (!dispatch.Obtained(hr)) return FAILED(hr) ? hr : E_NOINTERFACE;
    *cookie = m_nextCookie++;
    m_sinks.push_back(Sink{*cookie, std::move(dispatch)});
    return S_OK;
}

HRESULT CHostBrowser::Unadvise(uint32_t cookie) {
    auto it = std::find_if(m_sinks.begin(), m_sinks.end(),
                           [cookie](const Sink& s) { return s.cookie == cookie; });
    if (it == m_sinks.end()) return E_INVALIDARG;
    // Release the sink after it has left the list: its Release may end the
    // object that is calling us.
    CInterfacePtr<IDispatch> leaving = std::move(it->dispatch);
    m_sinks.erase(it);
    return S_OK;
}

int CHostBrowser::FireEvent(DISPID id, const std::u16string* address) {
    // A sink may disconnect while it handles the event (OnQuit does), so the
    // event goes to a copy of the list.
    std::vector<CInterfacePtr<IDispatch>> sinks;
    for (const Sink& s : m_sinks) sinks.push_back(s.dispatch);
    int taken = 0;
    for (const CInterfacePtr<IDispatch>& sink : sinks) {
        // The event's arguments, in reverse order: the address, then the
        // browser that loaded it. The module does not read them.
        VARIANT args[2];
        VariantInit(&args[0]);
        VariantInit(&args[1]);
        uint32_t count = 0;
        if (address) {
            args[0].vt = VT_BSTR;
            args[0].bstrVal = BstrFromUtf16(*address);
            args[1].vt = VT_UNKNOWN;
            args[1].punkVal = static_cast<IWebBrowser2*>(this);
            AddRef();
            count = 2;
        }
        DISPPARAMS params{count ? args : nullptr, nullptr, count, 0};
        uint32_t argError = 0;
        if (SUCCEEDED(sink->Invoke(id, IID_NULL, 0, DISPATCH_METHOD, &params, nullptr, nullptr,
                                   &argError)))
            ++taken;
        VariantClear(&args[0]);
        VariantClear(&args[1]);
    }
    return taken;
}

int CHostBrowser::CompleteDocument(LoadedPage page) {
    m_location = page.address;
    const std::u16string address = page.address;  // a sink may navigate meanwhile
    m_document =
        CInterfacePtr<IUnknown>(static_cast<IHTMLDocument2*>(new CHostDocument(std::move(page))));
    const int taken = FireEvent(DISPID_DOCUMENTCOMPLETE, &address);
    m_document.Reset();
    return taken;
}

void CHostBrowser::Quit() { FireEvent(DISPID_ONQUIT, nullptr); }
