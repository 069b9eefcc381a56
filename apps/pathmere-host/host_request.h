// The messages the extension sends to pathmere-host, and their decoder. A
// message is one JSON object with a "type" and the fields of that type;
// every request may carry an "id" (a whole number 0..2^53) that the answer
// repeats. The decoder checks everything before anything is acted on: the
// JSON, the type, every field's presence, kind and range, and the sizes of
// texts. Unknown fields are ignored. Texts stay UTF-8 as the browser sent
// them.
//
//   page          window, tab, url, title, html   a tab's top-level document loaded
//   tabClosed     window, tab                      the tab is gone
//   windowClosed  window                           the browser window is gone
//   toolbar       window, tab, url, action, ...    the window's toolbar page:
//                   action "state"                   what the edit box shows
//                   action "key"    keyCode          a key-down in the edit box
//                   action "edit"   text, selectionStart, selectionEnd
//                                                    the edit box's text changed
//                   action "click"  button           102, 103 or 105
//                   action "search" text             the text, then "Next Page
//                                                    with these words"
//   kiv           window, method, arguments?,      a call on Kiv by name; the
//                 session?                           arguments are numbers
//                                                    (32-bit) and texts; calls
//                                                    with one session number
//                                                    go to one Kiv object
//   flush         window                           answers (flushed, with the
//                                                    pages not saved) once the
//                                                    window's earlier pages are
//                                                    written or failed
//   find          window, text, offset?, limit?,   the ranked list of the text:
//                 site?, since?, until?,             the best limit (default 10)
//                 remember?                          pages after the best offset
//                                                    (default 0), of site,
//                                                    captured at or after since
//                                                    and before until (seconds;
//                                                    0: no bound)
//   fold          texts                            each text folded for words
//                                                    as the index folds a
//                                                    page's text (the marks
//                                                    on a page found); no
//                                                    window
//
// Thread-safe: the decoder has no state.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// Limits of the fields, in bytes of UTF-8 (the html field is limited by the
// frame alone).
constexpr size_t kMaxAddressBytes = 16 * 1024;
constexpr size_t kMaxTitleBytes = 64 * 1024;
constexpr size_t kMaxSearchTextBytes = 1024;
constexpr size_t kMaxMethodBytes = 64;
constexpr size_t kMaxKivArguments = 4;
constexpr size_t kMaxKivTextBytes = 4096;
constexpr int64_t kMaxRankedResults = 1000;
constexpr int64_t kMaxRankedOffset = 1000000;
constexpr int32_t kDefaultRankedResults = 10;
// A fold request: at most this many texts of at most this many bytes in all,
// so that the folded texts fit the 1 MB answer.
constexpr size_t kMaxFoldTexts = 4096;
constexpr size_t kMaxFoldBytes = 128 * 1024;

enum class RequestType {
    kPage,
    kTabClosed,
    kWindowClosed,
    kToolbar,
    kKiv,
    kFlush,
    kFind,
    kSummary,
    kFold
};
enum class ToolbarAction { kState, kKey, kEdit, kClick, kSearch };

struct KivArgument {
    bool isText = false;
    int32_t number = 0;
    std::string text;
};

struct HostRequest {
    RequestType type = RequestType::kPage;
    std::optional<int64_t> id;
    int32_t window = 0;
    int32_t tab = -1;  // −1: none (a toolbar without a tab)
    std::string url;
    std::string title;
    std::string html;
    ToolbarAction action = ToolbarAction::kState;
    int32_t keyCode = 0;
    std::string text;
    int32_t selectionStart = 0;
    int32_t selectionEnd = 0;
    int32_t button = 0;
    std::string method;
    std::vector<KivArgument> arguments;
    int64_t session = 0;
    // find
    int32_t offset = 0;
    int32_t limit = kDefaultRankedResults;
    std::string site;
    int64_t since = 0;
    int64_t until = 0;
    bool remember = false;
    // fold
    std::vector<std::string> texts;
};

struct DecodedRequest {
    std::optional<HostRequest> request;  // set when the message is good
    std::optional<int64_t> id;           // the id, when one could be read
    std::string error;                   // why the message is refused
};

DecodedRequest DecodeRequest(std::string_view json);
