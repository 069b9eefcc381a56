// What pathmere-host sends to the extension, as JSON frames: answers to
// requests (repeating their id) and the browser commands the module gives
// (Navigate and Stop for a tab). Texts are UTF-8. A message over the
// browser's 1 MB cap is never sent: a Kiv text is cut to fit (and marked
// "truncated"), anything else becomes an error answer. Safe for concurrent
// use: every message is written whole.
//
//   error     id?, error                       a request was refused or failed
//   toolbar   id?, window, text, selectionStart, selectionEnd
//                                              what the window's edit box shows
//   navigate  window, tab, url, statusPage     send the tab to url; statusPage
//                                              when url is the status page
//                                              beside the module
//   stop      window, tab                      stop loading the tab
//   kiv       id?, result, truncated?          Kiv's answer: a number, a text
//                                              or null
//   flushed   id?, window, notSaved            every page of the window
//                                              handed over before is written
//                                              or failed; notSaved: the pages
//                                              not saved since the window's
//                                              previous flushed (0: all on
//                                              disk)
//   ranked    id?, window, matched, results    the ranked list: each result
//                                              address, title, captured
//                                              (seconds since 1970), score
//   folded    id?, texts                       the fold request's texts
//                                              folded for words, in order
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "apps/common/ranked_result.h"
#include "apps/pathmere-host/native_frames.h"

// The store as the status page shows it.
struct StoreSummary {
    std::string dataFolder;     // 8-bit, as the module made it
    int64_t bytes = 0;          // of the data folder's files
    int64_t oldestCapture = 0;  // seconds since 1970 UTC, 0 when unknown
    int64_t newestCapture = 0;
};

class CHostOutput {
  public:
    explicit CHostOutput(CFrameWriter& writer) : m_writer(writer) {}

    void Error(std::optional<int64_t> id, const std::string& text);
    void ToolbarState(std::optional<int64_t> id, int32_t window, const std::string& text,
                      int selectionStart, int selectionEnd);
    void Navigate(int32_t window, int32_t tab, const std::string& url, bool statusPage);
    void Stop(int32_t window, int32_t tab);
    void KivNumber(std::optional<int64_t> id, int32_t number);
    void KivText(std::optional<int64_t> id, const std::string& text);
    void KivNothing(std::optional<int64_t> id);
    void Flushed(std::optional<int64_t> id, int32_t window, int32_t notSaved);
    // The results' addresses and titles are UTF-8. Results that would not
    // fit a message are left off the end.
    void Ranked(std::optional<int64_t> id, int32_t window, int32_t matched,
                const std::vector<RankedResult>& results);
    void Summary(std::optional<int64_t> id, int32_t window, const StoreSummary& summary);
    // Texts of ASCII (what a fold writes beyond ASCII separates words, and is
    // sent as a blank).
    void Folded(std::optional<int64_t> id, const std::vector<std::string>& texts);

  private:
    CFrameWriter& m_writer;
};
