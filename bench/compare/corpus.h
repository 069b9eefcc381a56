// The corpus both sides index: every saved HTML page of three Debian
// documentation packages, found the way `pathmere import` walks folders and
// read through the same page reader (decoding, the HTML5 parser, the title
// and the body's outer HTML), so that both index the same pages.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace compare {

// The documentation folders of python3.11-doc, postgresql-doc-15 and
// cppreference-doc-en-html (tools/install-deps installs them).
const std::vector<std::string>& CorpusFolders();

// The page files under folder, as import takes them: names ending .html,
// .htm, .xhtml or .shtml in any case, links to inner folders not followed,
// sorted.
std::vector<std::string> PageFilesUnder(const std::string& folder);

// A page as the browser hands it over, with its body as plain text (UTF-8).
struct PageText {
    std::string address;
    std::string title;
    std::string body;
};

// Reads the page file at path under its file:// address. False with a reason
// for a file that import would skip too.
bool ReadPageText(const std::string& path, PageText* page, std::string* reason);

// The text of serialized HTML: tags dropped (script and style with their
// content), the character references the serializer writes decoded, each
// tag a word break.
std::string PlainText(std::string_view html);

}  // namespace compare
