// The browser's interfaces as Pathmere uses them: abstract classes of our own
// holding only the operations the system calls on the browser, its documents
// and the toolbar's host. pathmere-host implements them over the extension;
// tests implement them as fakes. Every interface derives from IUnknown, has
// its own identifier, and passes strings as BSTR (UTF-16). Out-parameter
// strings and interfaces belong to the caller (SysFreeString / Release).
// All calls are made on the browser's user-interface thread.
#pragma once

#include <cstdint>

#include "platform/com/com_base.h"
#include "platform/window/window_handle.h"

// Dispatch identifiers of the browser events acted on (delivered to the
// sink's IDispatch::Invoke); every other identifier is ignored.
constexpr int32_t DISPID_DOCUMENTCOMPLETE = 259;
constexpr int32_t DISPID_ONQUIT = 253;

// Interface identifiers.
constexpr IID IID_IWebBrowser2 = {
    0x08597532, 0x8162, 0x450A, {0x92, 0x33, 0xDF, 0x45, 0xA8, 0x7E, 0x30, 0x40}};
constexpr IID IID_IHTMLDocument2 = {
    0xA293CEF6, 0x7C9E, 0x41B2, {0xA8, 0x3A, 0xA5, 0xAB, 0x1F, 0x14, 0xFC, 0x22}};
constexpr IID IID_IHTMLElement = {
    0x2F3B0902, 0x9AAE, 0x45C7, {0x83, 0xB5, 0x2E, 0xE0, 0xA0, 0x5C, 0xB4, 0xF8}};
constexpr IID IID_IOleWindow = {
    0xD4CFCFF9, 0xCA0F, 0x48D4, {0x99, 0xCC, 0xAE, 0x23, 0xC1, 0x88, 0xF2, 0x77}};
constexpr IID IID_IInputObjectSite = {
    0xF1A02525, 0x71EF, 0x45E4, {0x97, 0x38, 0xDA, 0xFB, 0xC3, 0xCE, 0xB3, 0x1C}};
constexpr IID IID_IOleCommandTarget = {
    0xC158FF79, 0x5679, 0x4646, {0x8D, 0xD8, 0xD5, 0x96, 0xEF, 0x64, 0x14, 0x66}};
constexpr IID IID_IServiceProvider = {
    0xA5BA617F, 0xC0FC, 0x46E6, {0xBD, 0x1A, 0x55, 0xDE, 0x1C, 0x6A, 0xBC, 0x40}};
constexpr IID IID_IBrowserEventConnection = {
    0x03760FD5, 0x0B66, 0x4314, {0x8C, 0x17, 0xB1, 0xD3, 0xC7, 0xF7, 0x62, 0x1D}};
// The browser's event interface (a dispatch interface: events arrive through
// the sink's IDispatch::Invoke with the identifiers above).
constexpr IID DIID_DWebBrowserEvents2 = {
    0xC4647F9E, 0x9CDC, 0x49D8, {0xB3, 0xF8, 0x94, 0xA1, 0xA5, 0x17, 0xFF, 0xEC}};
// The service under which the band site's service provider offers the browser.
constexpr GUID SID_SWebBrowserApp = {
    0xD709B5C9, 0x303A, 0x4A5C, {0xAD, 0x67, 0x77, 0xED, 0x80, 0xED, 0x67, 0x74}};

class IHTMLElement : public IUnknown {
  public:
    // The element's HTML including its own tag; may give null.
    virtual HRESULT get_outerHTML(BSTR* html) = 0;

  protected:
    ~IHTMLElement() = default;
};

class IHTMLDocument2 : public IUnknown {
  public:
    // The document's address; an empty one means there is nothing to capture.
    virtual HRESULT get_URL(BSTR* url) = 0;
    // The title; may give null.
    virtual HRESULT get_title(BSTR* title) = 0;
    // The body element; may give null.
    virtual HRESULT get_body(IHTMLElement** body) = 0;

  protected:
    ~IHTMLDocument2() = default;
};

class IWebBrowser2 : public IUnknown {
  public:
    // The current top-level document (ask it for IHTMLDocument2); may fail or
    // give null.
    virtual HRESULT get_Document(IUnknown** document) = 0;
    // The address shown now; may give null.
    virtual HRESULT get_LocationURL(BSTR* url) = 0;
    // Stops loading.
    virtual HRESULT Stop() = 0;
    // Goes to url. The system passes flags 0 and empty texts for the target
    // frame, the post data and the headers.
    virtual HRESULT Navigate(BSTR url, int32_t flags, BSTR targetFrameName, BSTR postData,
                             BSTR headers) = 0;

  protected:
    ~IWebBrowser2() = default;
};

// The browser's event connection (asked of the browser): Advise connects a
// sink, which the browser asks for its IDispatch and holds until Unadvise;
// cookie identifies the connection (never 0 on success).
class IBrowserEventConnection : public IUnknown {
  public:
    virtual HRESULT Advise(IUnknown* sink, uint32_t* cookie) = 0;
    virtual HRESULT Unadvise(uint32_t cookie) = 0;

  protected:
    ~IBrowserEventConnection() = default;
};

class IOleWindow : public IUnknown {
  public:
    virtual HRESULT GetWindow(HWND* window) = 0;
    virtual HRESULT ContextSensitiveHelp(BOOL enterMode) = 0;

  protected:
    ~IOleWindow() = default;
};

class IInputObjectSite : public IUnknown {
  public:
    // object gained (hasFocus true) or gave up the keyboard focus.
    virtual HRESULT OnFocusChangeIS(IUnknown* object, BOOL hasFocus) = 0;

  protected:
    ~IInputObjectSite() = default;
};

// Asked of the band site only on the way to its IServiceProvider.
class IOleCommandTarget : public IUnknown {
  protected:
    ~IOleCommandTarget() = default;
};

class IServiceProvider : public IUnknown {
  public:
    virtual HRESULT QueryService(REFGUID service, REFIID riid, void** object) = 0;

  protected:
    ~IServiceProvider() = default;
};
