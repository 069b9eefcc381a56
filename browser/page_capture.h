// Page capture: on every document-complete event, reads the browser's
// top-level document (address without its #fragment, title, body HTML), turns them into words and
// hands the page's distinct words to the indexing worker as a CPageJob.
// CPageCapture is the capture state that a Trove object owns: the all-ones
// PageMask every word is added with, and the current job. Only in-memory
// work; used only on the browser's user-interface thread of its Trove.
#pragma once

#include <cstddef>
#include <memory>
#include <string_view>

#include "browser/page_job.h"
#include "browser/page_text.h"
#include "dictionary/page_mask.h"

class IWebBrowser2;

class CPageCapture : public IPageWordSink {
  public:
    CPageCapture();
    ~CPageCapture();
    CPageCapture(const CPageCapture&) = delete;
    CPageCapture& operator=(const CPageCapture&) = delete;

    // Captures browser's top-level document (browser may be null) and starts
    // its indexing; pages with no document or an empty address give no job.
    // Always adds 1 to g_captureCount and the elapsed milliseconds to
    // g_captureTimeMs. Borrows browser for the call only.
    void CapturePage(IWebBrowser2* browser);

    // The steps of a capture, each feeding the current job: the body HTML
    // (UTF-16), a text in 8-bit form, and one candidate word.
    void StripHtml(std::u16string_view html);
    void SplitWords(const char* text, size_t length);
    // True without a current job or for length 0; false when the word set
    // refused the word or its singular form.
    bool AddPageWord(const char* word, int length) override;

    // The job being filled; null outside CapturePage.
    CPageJob* CurrentJob() const { return m_job.get(); }

  private:
    void ReadDocument(IWebBrowser2* browser);

    PageMask m_allOnes;
    std::unique_ptr<CPageJob> m_job;
};
