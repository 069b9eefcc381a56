// A saved page's document as a browser builds it: the page's text (UTF-8) is
// parsed by a conforming HTML5 parser (the tokenizer and tree builder of
// libgumbo), and the two things a browser's document gives the module are
// read from the tree: `document.title` and `document.body.outerHTML`, the
// latter written by the HTML serialization algorithm. Pure functions: safe
// on any thread.
#pragma once

#include <string>
#include <string_view>

struct HtmlDocumentParts {
    std::string title;      // the first title element's text, blanks collapsed (UTF-8)
    std::string bodyOuter;  // the body (or frameset) element serialized; empty without one
};

// Parses utf8 (any bytes: ill-formed sequences read as U+FFFD) as a whole
// document. Scripts are not run, so the tree is the one a browser builds with
// scripting off (a noscript element's content is markup). False, with a
// reason, for markup nested so deeply that parsing it would take minutes.
bool ReadHtmlDocument(std::string_view utf8, HtmlDocumentParts* parts, std::string* reason);
