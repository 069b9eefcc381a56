// The browser as the programs play it for the module's Trove objects:
// the browser window (IWebBrowser2 with its event connection), the
// top-level document it shows (IHTMLDocument2) and that document's body
// (IHTMLElement). A Trove in the helper role connects to the browser's
// events and reads the document when DocumentComplete fires; a Trove in the
// toolbar role asks the browser where it is, stops it and navigates it.
// All objects are used on the thread that made them; references may be
// released from any thread.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "apps/common/com_object.h"
#include "browser/browser_interfaces.h"
#include "platform/bstr_text.h"
#include "platform/com/dispatch.h"
#include "platform/com/interface_ptr.h"

// One loaded page: what the document gives when it is read. The address and
// title are UTF-16 as the browser hands them over. The body, a page's
// largest part by far, is made once in the form the module reads (a BSTR)
// and then only moved: into the document, and from there to the module.
struct LoadedPage {
    std::u16string address;
    std::u16string title;
    CBstr bodyHtml;  // the body element's outer HTML
};

class CHostBrowser : private CRefCounted, public IWebBrowser2, public IBrowserEventConnection {
  public:
    // A new browser with one reference for the caller.
    static CInterfacePtr<CHostBrowser> Create();

    // IUnknown (answers IWebBrowser2 and IBrowserEventConnection).
    HRESULT QueryInterface(REFIID riid, void** object) override;
    ULONG AddRef() override { return AddReference(); }
    ULONG Release() override { return ReleaseReference(); }

    // IWebBrowser2.
    HRESULT get_Document(IUnknown** document) override;
    HRESULT get_LocationURL(BSTR* url) override;
    HRESULT Stop() override;
    HRESULT Navigate(BSTR url, int32_t flags, BSTR targetFrameName, BSTR postData,
                     BSTR headers) override;

    // IBrowserEventConnection: keeps the sink's IDispatch until Unadvise.
    HRESULT Advise(IUnknown* sink, uint32_t* cookie) override;
    HRESULT Unadvise(uint32_t cookie) override;

    // Shows page as the top-level document while DocumentComplete fires at
    // every connected sink, then lets the document go. The document hands
    // its body to the first reader (get_outerHTML) instead of copying it, so
    // nothing of the page stays with the browser after the event. Returns
    // the number of sinks that took the event.
    int CompleteDocument(LoadedPage page);
    // Fires OnQuit at every connected sink.
    void Quit();
    int ConnectedSinks() const { return static_cast<int>(m_sinks.size()); }

    // The address the browser shows now.
    void SetLocation(const std::u16string& address) { m_location = address; }
    const std::u16string& Location() const { return m_location; }
    // The addresses navigated to, in order.
    const std::vector<std::u16string>& Navigations() const { return m_navigations; }

    // What the browser's owner does with Stop and Navigate besides what this
    // object keeps (pathmere-host hands them to the real browser's tab).
    void OnStop(std::function<void()> handler) { m_onStop = std::move(handler); }
    void OnNavigate(std::function<void(const std::u16string&)> handler) {
        m_onNavigate = std::move(handler);
    }

  private:
    CHostBrowser() = default;
    // address: DocumentComplete's argument (null for other events).
    int FireEvent(DISPID id, const std::u16string* address);

    struct Sink {
        uint32_t cookie;
        CInterfacePtr<IDispatch> dispatch;
    };
    std::vector<Sink> m_sinks;
    uint32_t m_nextCookie = 1;
    CInterfacePtr<IUnknown> m_document;
    std::u16string m_location;
    std::vector<std::u16string> m_navigations;
    std::function<void()> m_onStop;
    std::function<void(const std::u16string&)> m_onNavigate;
};
