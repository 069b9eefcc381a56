// CPageCapturer: a browser window with the module's browser helper object
// in it. Start creates a Trove and sites it on the command line's browser,
// so that the Trove connects to the browser's events; every Capture then
// loads one page into the browser and fires DocumentComplete, on which the
// Trove reads the document and hands the page to the module's indexing
// worker. Finish ends the browser (OnQuit) and waits until every page is
// written. Used on the thread that loaded the module.
#pragma once

#include <string>

#include "apps/common/host_browser.h"
#include "apps/common/module.h"
#include "platform/com/interface_ptr.h"
#include "platform/com/object_with_site.h"

class CPageCapturer {
  public:
    explicit CPageCapturer(CModule& module) : m_module(module) {}
    // Finishes if Finish was not called.
    ~CPageCapturer();
    CPageCapturer(const CPageCapturer&) = delete;
    CPageCapturer& operator=(const CPageCapturer&) = delete;

    // False with a one-line reason when the module gives no Trove or the
    // Trove does not connect to the browser's events.
    bool Start(std::string* error);
    // Completes the document of page in the browser, which takes the page
    // (see CHostBrowser::CompleteDocument). False when no helper took the
    // event.
    bool Capture(LoadedPage page);
    // Waits until the pages captured so far are written.
    void WaitForIndexing() { m_module.WaitForIndexing(); }
    // Quits the browser, waits for indexing and releases the Trove.
    void Finish();

  private:
    CModule& m_module;
    CInterfacePtr<CHostBrowser> m_browser;
    CInterfacePtr<IObjectWithSite> m_trove;
};
