// CPageCapture: CapturePage and the word steps (see page_capture.h).
#include "browser/page_capture.h"

#include <string>

#include "browser/browser_interfaces.h"
#include "browser/indexing_worker.h"
#include "platform/bstr_text.h"
#include "platform/code_page.h"
#include "platform/com/interface_ptr.h"
#include "platform/word_fold.h"
#include "services/statistics.h"

namespace {

// A string out parameter's Obtained: a failed call's value is not freed.
bool ObtainedText(HRESULT hr, CBstr& text) {
    if (FAILED(hr)) {
        (void)text.Detach();
        return false;
    }
    return true;
}

}  // namespace

CPageCapture::CPageCapture() : m_allOnes(PageMask::Full()) {}

CPageCapture::~CPageCapture() = default;

void CPageCapture::CapturePage(IWebBrowser2* browser) {
    // The counters below are updated on every path, including captures that ReadDocument ends
    // early with no job.
    const double start = MillisecondsNow();
    ReadDocument(browser);
    m_job.reset();  // only when the hand-off did not happen
    ++g_captureCount;
    g_captureTimeMs += MillisecondsNow() - start;
}

void CPageCapture::ReadDocument(IWebBrowser2* browser) {
    if (!browser) return;
    CInterfacePtr<IUnknown> document;
    // Any failure to reach the document returns before a job exists, so nothing is handed to the
    // indexing worker.
    if (!document.Obtained(browser->get_Document(document.Receive()))) return;
    const CInterfacePtr<IHTMLDocument2> html =
        QueryFor<IHTMLDocument2>(document.Get(), IID_IHTMLDocument2);
    if (!html) return;
    CBstr url;
    // A failed address read or an empty address ends the capture before a job exists, so nothing
    // is indexed.
    if (!ObtainedText(html->get_URL(url.Receive()), url) || url.IsEmpty()) return;

    // The job must exist before any splitting, because AddPageWord silently accepts words while
    // m_job is null.
    m_job = std::make_unique<CPageJob>(url.View());
    const std::string address = Utf16ToAnsi(url.View());
    SplitWords(address.data(), address.size());

    CBstr title;
    if (ObtainedText(html->get_title(title.Receive()), title)) {
        const std::string text = FoldForWords(title.View());
        SplitWords(text.data(), text.size());
    }

    CInterfacePtr<IHTMLElement> body;
    if (body.Obtained(html->get_body(body.Receive()))) {
        CBstr outer;
        if (ObtainedText(body->get_outerHTML(outer.Receive()), outer) && !outer.IsEmpty())
            StripHtml(outer.View());
    }

    // release() passes ownership to StartIndexing, which deletes the job; m_job is null again, so
    // CurrentJob reports no job after the capture.
    StartIndexing(m_job.release());
}

void CPageCapture::StripHtml(std::u16string_view html) { ::StripHtml(html, *this); }

void CPageCapture::SplitWords(const char* text, size_t length) {
    ::SplitWords(text, length, *this);
}

bool CPageCapture::AddPageWord(const char* word, int length) {
    // Returning true here keeps the splitter from logging a refusal for words that have nowhere to
    // go.
    if (!m_job || length == 0) return true;
    return AddPageWordForms(word, length, [this](const char* w, int n) {
        // Every form of the word goes into the job's word set with the all-ones mask built in the
        // constructor.
        return m_job->m_words.AddWord(m_allOnes, w, n);
    });
}
