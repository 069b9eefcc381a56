// The toolbar's commands: "Next Page with these words", "Forget Page and goto
// Next Page with these words" and the status page command. They run on the
// toolbar's thread over the toolbar's search state and browser.
#pragma once

#include <string>

#include "search/search_state.h"

// Where the commands read the search text from (the toolbar's edit box).
class ISearchTextSource {
  public:
    // The text length in characters; 0 for an empty box.
    virtual int TextLength() = 0;
    // The whole text as 8-bit text; false when it cannot be read.
    virtual bool ReadText(std::string& text) = 0;

  protected:
    ~ISearchTextSource() = default;
};

// The browser the commands drive. The browser layer implements it over the
// browser's own interface (browser/browser_navigation.h).
class ISearchBrowser {
  public:
    // The address the browser shows ("" when it cannot tell).
    virtual std::string LocationAddress() = 0;
    virtual void Stop() = 0;
    virtual void Navigate(const std::string& address) = 0;

  protected:
    ~ISearchBrowser() = default;
};

// Does nothing without a browser. Otherwise reads the browser's address,
// stops it, and (for a non-empty text) remembers the term, restarts the search
// when the text changed or forgets the page found last, searches and navigates
// to the page found.
void GoToNextPage(CSearchState& state, ISearchBrowser* browser, ISearchTextSource& source,
                  bool forget);

// Sends the browser to the status page (g_statusPageUrl); nothing without a
// browser.
void OpenStatusPage(ISearchBrowser* browser);
