// Fakes of the browser, its document and the body element for capture tests.
// Each fake logs the calls made on it, answers what the test set, and counts
// references so that a test can check that every reference obtained was
// released. A failing call gives null, as interfaces must. The test owns the
// fakes; Release never deletes.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "browser/browser_interfaces.h"
#include "platform/bstr_text.h"

class FakeCounted {
  public:
    int references = 1;  // the test's own

  protected:
    ULONG Add() { return static_cast<ULONG>(++references); }
    ULONG Drop() { return static_cast<ULONG>(--references); }
};

class FakeBody : public IHTMLElement, public FakeCounted {
  public:
    explicit FakeBody(std::vector<std::string>& log) : m_log(log) {}

    HRESULT QueryInterface(REFIID riid, void** object) override {
        if (riid == IID_IUnknown || riid == IID_IHTMLElement) {
            *object = static_cast<IHTMLElement*>(this);
            Add();
            return S_OK;
        }
        *object = nullptr;
        return E_NOINTERFACE;
    }
    ULONG AddRef() override { return Add(); }
    ULONG Release() override { return Drop(); }

    HRESULT get_outerHTML(BSTR* html) override {
        m_log.push_back("get_outerHTML");
        *html = SUCCEEDED(outerHtmlResult) && outerHtml ? BstrFromUtf16(*outerHtml) : nullptr;
        return outerHtmlResult;
    }

    std::optional<std::u16string> outerHtml;
    HRESULT outerHtmlResult = S_OK;

  private:
    std::vector<std::string>& m_log;
};

class FakeDocument : public IHTMLDocument2, public FakeCounted {
  public:
    explicit FakeDocument(std::vector<std::string>& log) : m_log(log) {}

    HRESULT QueryInterface(REFIID riid, void** object) override {
        if (riid == IID_IHTMLDocument2) m_log.push_back("QueryInterface(IHTMLDocument2)");
        if (riid == IID_IUnknown || (riid == IID_IHTMLDocument2 && isHtml)) {
            *object = static_cast<IHTMLDocument2*>(this);
            Add();
            return S_OK;
        }
        *object = nullptr;
        return E_NOINTERFACE;
    }
    ULONG AddRef() override { return Add(); }
    ULONG Release() override { return Drop(); }

    HRESULT get_URL(BSTR* out) override {
        m_log.push_back("get_URL");
        *out = SUCCEEDED(urlResult) && url ? BstrFromUtf16(*url) : nullptr;
        return urlResult;
    }
    HRESULT get_title(BSTR* out) override {
        m_log.push_back("get_title");
        *out = SUCCEEDED(titleResult) && title ? BstrFromUtf16(*title) : nullptr;
        return titleResult;
    }
    HRESULT get_body(IHTMLElement** out) override {
        m_log.push_back("get_body");
        *out = SUCCEEDED(bodyResult) ? body : nullptr;
        if (*out) body->AddRef();
        return bodyResult;
    }

    bool isHtml = true;
    std::optional<std::u16string> url;
    HRESULT urlResult = S_OK;
    std::optional<std::u16string> title;
    HRESULT titleResult = S_OK;
    FakeBody* body = nullptr;
    HRESULT bodyResult = S_OK;

  private:
    std::vector<std::string>& m_log;
};

class FakeBrowser : public IWebBrowser2, public FakeCounted {
  public:
    explicit FakeBrowser(std::vector<std::string>& log) : m_log(log) {}

    HRESULT QueryInterface(REFIID riid, void** object) override {
        if (riid == IID_IUnknown || riid == IID_IWebBrowser2) {
            *object = static_cast<IWebBrowser2*>(this);
            Add();
            return S_OK;
        }
        *object = nullptr;
        return E_NOINTERFACE;
    }
    ULONG AddRef() override { return Add(); }
    ULONG Release() override { return Drop(); }

    HRESULT get_Document(IUnknown** out) override {
        m_log.push_back("get_Document");
        *out = SUCCEEDED(documentResult) ? document : nullptr;
        if (*out) document->AddRef();
        return documentResult;
    }
    HRESULT get_LocationURL(BSTR* url) override {
        m_log.push_back("get_LocationURL");
        *url = nullptr;
        return E_NOTIMPL;
    }
    HRESULT Stop() override {
        m_log.push_back("Stop");
        return S_OK;
    }
    HRESULT Navigate(BSTR, int32_t, BSTR, BSTR, BSTR) override {
        m_log.push_back("Navigate");
        return S_OK;
    }

    FakeDocument* document = nullptr;
    HRESULT documentResult = S_OK;

  private:
    std::vector<std::string>& m_log;
};

// A browser showing one page: the three fakes wired together.
struct FakePage {
    FakePage() {
        browser.document = &document;
        document.body = &body;
    }
    bool ReferencesBalanced() const {
        return browser.references == 1 && document.references == 1 && body.references == 1;
    }

    std::vector<std::string> log;
    FakeBody body{log};
    FakeDocument document{log};
    FakeBrowser browser{log};
};
