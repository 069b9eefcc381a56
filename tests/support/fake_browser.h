// Fakes of the browser, its documents and their body elements, for the tests
// and the benchmarks. Each fake answers what its user set, notes every call
// made on it in a log when given one, and counts its references so that a
// user can check that every reference obtained was released. A failing call
// gives null, as interfaces must. The user owns the fakes: they live on its
// stack, and Release never deletes.
#pragma once

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "browser/browser_interfaces.h"
#include "fake_unknown.h"
#include "platform/bstr_text.h"
#include "platform/com/dispatch.h"
#include "platform/com/interface_ptr.h"
#include "platform/text_codec.h"

// Where the fakes note the calls made on them, in order (null: not noted).
using FakeCallLog = std::vector<std::string>*;

inline void NoteCall(FakeCallLog log, const char* call) {
    if (log) log->push_back(call);
}

// A text answer: the text (null when unset or the call fails) and the result.
inline HRESULT FakeText(const std::optional<std::u16string>& text, HRESULT result, BSTR* out) {
    *out = SUCCEEDED(result) && text ? BstrFromUtf16(*text) : nullptr;
    return result;
}

class CFakeElement : public CFakeUnknown<IHTMLElement> {
  public:
    explicit CFakeElement(FakeCallLog log = nullptr) : m_log(log) {}

    HRESULT QueryInterface(REFIID riid, void** object) override {
        if (riid == IID_IUnknown || riid == IID_IHTMLElement) {
            *object = static_cast<IHTMLElement*>(this);
            AddRef();
            return S_OK;
        }
        *object = nullptr;
        return E_NOINTERFACE;
    }
    HRESULT get_outerHTML(BSTR* html) override {
        NoteCall(m_log, "get_outerHTML");
        return FakeText(m_outerHtml, m_outerHtmlResult, html);
    }

    std::optional<std::u16string> m_outerHtml;
    HRESULT m_outerHtmlResult = S_OK;

  private:
    FakeCallLog m_log;
};

class CFakeDocument : public CFakeUnknown<IHTMLDocument2> {
  public:
    explicit CFakeDocument(FakeCallLog log = nullptr) : m_log(log) {}

    HRESULT QueryInterface(REFIID riid, void** object) override {
        if (riid == IID_IHTMLDocument2) NoteCall(m_log, "QueryInterface(IHTMLDocument2)");
        if (riid == IID_IUnknown || (riid == IID_IHTMLDocument2 && m_isHtml)) {
            *object = static_cast<IHTMLDocument2*>(this);
            AddRef();
            return S_OK;
        }
        *object = nullptr;
        return E_NOINTERFACE;
    }
    HRESULT get_URL(BSTR* out) override {
        NoteCall(m_log, "get_URL");
        return FakeText(m_url, m_urlResult, out);
    }
    HRESULT get_title(BSTR* out) override {
        NoteCall(m_log, "get_title");
        return FakeText(m_title, m_titleResult, out);
    }
    HRESULT get_body(IHTMLElement** out) override {
        NoteCall(m_log, "get_body");
        *out = SUCCEEDED(m_bodyResult) ? m_body : nullptr;
        if (*out) m_body->AddRef();
        return m_bodyResult;
    }

    bool m_isHtml = true;
    std::optional<std::u16string> m_url;
    HRESULT m_urlResult = S_OK;
    std::optional<std::u16string> m_title;
    HRESULT m_titleResult = S_OK;
    CFakeElement* m_body = nullptr;
    HRESULT m_bodyResult = S_OK;

  private:
    FakeCallLog m_log;
};

// A document and its body element, wired together.
struct CFakeLoadedDocument {
    explicit CFakeLoadedDocument(FakeCallLog log = nullptr) : body(log), document(log) {
        document.m_body = &body;
    }
    CFakeLoadedDocument(const std::string& url, const std::string& title,
                        const std::string& bodyHtml)
        : CFakeLoadedDocument() {
        document.m_url = Utf8ToUtf16(url);
        document.m_title = Utf8ToUtf16(title);
        body.m_outerHtml = Utf8ToUtf16(bodyHtml);
    }

    CFakeElement body;
    CFakeDocument document;
};

// A browser: the document it shows (the one set, else the page added for the
// address shown), the address shown, the calls made, and the event sinks
// connected. Navigating to an added page shows it and fires DocumentComplete
// to every connected sink, as the browser does when the page has loaded.
class CFakeBrowser : public CFakeUnknown<IWebBrowser2, IBrowserEventConnection> {
  public:
    struct Navigation {
        std::string url;
        int32_t flags;
        std::u16string target, postData, headers;
        bool argumentsPresent;  // the three texts were given (empty or not)

        bool ExtraArgumentsEmpty() const {
            return flags == 0 && target.empty() && postData.empty() && headers.empty();
        }
    };

    explicit CFakeBrowser(FakeCallLog log = nullptr) : m_log(log) {}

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

    HRESULT get_Document(IUnknown** out) override {
        NoteCall(m_log, "get_Document");
        CFakeDocument* shown = m_document;
        if (!shown && m_location) {
            auto page = m_pages.find(*m_location);
            if (page != m_pages.end()) shown = &page->second->document;
        }
        *out = SUCCEEDED(m_documentResult) ? shown : nullptr;
        if (*out) (*out)->AddRef();
        return m_documentResult;
    }
    HRESULT get_LocationURL(BSTR* url) override {
        NoteCall(m_log, "get_LocationURL");
        *url = m_location ? BstrFromUtf8(*m_location) : nullptr;
        return S_OK;
    }
    HRESULT Stop() override {
        NoteCall(m_log, "Stop");
        ++m_stops;
        return S_OK;
    }
    HRESULT Navigate(BSTR url, int32_t flags, BSTR target, BSTR postData, BSTR headers) override {
        NoteCall(m_log, "Navigate");
        m_navigations.push_back({BstrToUtf8(url), flags, std::u16string(BstrView(target)),
                                 std::u16string(BstrView(postData)),
                                 std::u16string(BstrView(headers)), target && postData && headers});
        m_location = m_navigations.back().url;
        if (m_pages.count(*m_location)) FireEvent(DISPID_DOCUMENTCOMPLETE);
        return S_OK;
    }

    HRESULT Advise(IUnknown* sink, uint32_t* cookie) override {
        CInterfacePtr<IDispatch> dispatch = QueryFor<IDispatch>(sink, IID_IDispatch);
        if (!dispatch) return E_NOINTERFACE;
        m_sinks[m_nextCookie] = std::move(dispatch);
        *cookie = m_nextCookie++;
        ++m_advises;
        return S_OK;
    }
    HRESULT Unadvise(uint32_t cookie) override {
        auto sink = m_sinks.find(cookie);
        if (sink == m_sinks.end()) return E_INVALIDARG;
        m_sinks.erase(sink);
        ++m_unadvises;
        return S_OK;
    }

    // Delivers an event to every connected sink, as the browser does.
    void FireEvent(DISPID id) {
        std::map<uint32_t, CInterfacePtr<IDispatch>> sinks = m_sinks;  // a sink may disconnect
        for (auto& [cookie, sink] : sinks) {
            DISPPARAMS params{nullptr, nullptr, 0, 0};
            sink->Invoke(id, IID_NULL, 0, DISPATCH_METHOD, &params, nullptr, nullptr, nullptr);
        }
    }
    // The browser closes: OnQuit to every sink.
    void Quit() { FireEvent(DISPID_ONQUIT); }

    // A page the browser shows when its address is the one shown (UTF-8).
    void AddPage(const std::string& url, const std::string& title, const std::string& bodyHtml) {
        m_pages[url] = std::make_unique<CFakeLoadedDocument>(url, title, bodyHtml);
    }

    CFakeDocument* m_document = nullptr;
    HRESULT m_documentResult = S_OK;
    std::map<std::string, std::unique_ptr<CFakeLoadedDocument>> m_pages;
    std::optional<std::string> m_location = std::string();  // UTF-8; unset: no address
    std::vector<Navigation> m_navigations;
    int m_stops = 0;
    std::map<uint32_t, CInterfacePtr<IDispatch>> m_sinks;
    uint32_t m_nextCookie = 1;
    bool m_offersEvents = true;
    int m_advises = 0;
    int m_unadvises = 0;

  private:
    FakeCallLog m_log;
};

// A browser showing one page, with one log for the calls on all three.
// Benchmarks, which capture many pages through one, keep no log.
struct CFakePage {
    explicit CFakePage(bool noteCalls = true)
        : loaded(noteCalls ? &log : nullptr), browser(noteCalls ? &log : nullptr) {
        browser.m_document = &document;
    }
    bool ReferencesBalanced() const {
        return browser.Held() == 0 && document.Held() == 0 && body.Held() == 0;
    }

    std::vector<std::string> log;
    CFakeLoadedDocument loaded;
    CFakeElement& body = loaded.body;
    CFakeDocument& document = loaded.document;
    CFakeBrowser browser;
};
