// CBrowserNavigation: the toolbar commands' view of the browser
// (ISearchBrowser) over the browser's own interface. Holds the browser
// without counting it; the caller keeps it alive while the commands run.
#pragma once

#include <string>

#include "search/search_commands.h"

class IWebBrowser2;

class CBrowserNavigation final : public ISearchBrowser {
  public:
    explicit CBrowserNavigation(IWebBrowser2* browser) : m_browser(browser) {}

    std::string LocationAddress() override;
    void Stop() override;
    // Navigate with flags 0 and empty target, post data and headers.
    void Navigate(const std::string& address) override;

  private:
    IWebBrowser2* m_browser;
};
