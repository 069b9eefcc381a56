/*
 * Finds and reads the corpus pages. CorpusFolders names the three fixed documentation folders, and
 * PageFilesUnder walks one of them into a sorted list of page files. ReadPageText loads a file
 * through the page reader and turns its body's HTML into text with PlainText, which uses TagName
 * to recognise tags and to find where a script or style element ends.
 */
#include "bench/compare/corpus.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <functional>
#include <system_error>

#include "apps/pathmere/saved_page.h"
#include "platform/text_codec.h"

namespace fs = std::filesystem;

namespace compare {

// A function-local static, built on the first call and shared by every caller after it.
const std::vector<std::string>& CorpusFolders() {
    static const std::vector<std::string> folders{"/usr/share/doc/python3.11/html",
                                                  "/usr/share/doc/postgresql-doc-15/html",
                                                  "/usr/share/cppreference/doc/html"};
    return folders;
}

namespace {

// The extension is compared in lower case, so ".HTML" and ".Htm" count; a name without an
// extension gives an empty string and is refused.
bool IsPageName(const fs::path& file) {
    std::string ext = file.extension().string();
    std::transform(ext.begin(), ext.end(), ext.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return ext == ".html" || ext == ".htm" || ext == ".xhtml" || ext == ".shtml";
}

// The name of the tag that starts at html[at] ('<' there), lower case.
std::string TagName(std::string_view html, size_t at) {
    std::string name;
    for (size_t i = at + 1; i < html.size() && std::isalnum(static_cast<unsigned char>(html[i]));
         ++i)
        name.push_back(static_cast<char>(std::tolower(static_cast<unsigned char>(html[i]))));
    return name;
}

}  // namespace

// Depth-first with an explicit stack. symlink_status makes a link to a folder count as no folder,
// so it is not walked, while is_regular_file follows links, so a link to a page file is taken. A
// folder that cannot be read is skipped.
std::vector<std::string> PageFilesUnder(const std::string& folder) {
    std::vector<std::string> files;
    std::vector<fs::path> folders{folder};
    while (!folders.empty()) {
        const fs::path current = folders.back();
        folders.pop_back();
        std::error_code ec;
        for (fs::directory_iterator it(current, ec), end; !ec && it != end; it.increment(ec)) {
            std::error_code typeError;
            if (fs::is_directory(it->symlink_status(typeError)))
                folders.push_back(it->path());
            else if (it->is_regular_file(typeError) && IsPageName(it->path()))
                files.push_back(it->path().string());
        }
    }
    // Sorting makes the result independent of the order in which folders are listed.
    std::sort(files.begin(), files.end());
    return files;
}

// The address is set before reading, so it is filled in even when the read fails. The three checks
// run in order, and the first failure leaves its reason.
bool ReadPageText(const std::string& path, PageText* page, std::string* reason) {
    std::string bytes, decoded;
    LoadedPage loaded;
    page->address = FileAddress(fs::path(path).lexically_normal().string());
    if (!ReadPageFile(path, &bytes, reason) || !LooksLikeText(bytes, reason) ||
        !ReadDocument(DecodePageText(bytes, &decoded), Utf8ToUtf16(page->address), &loaded, reason))
        return false;
    page->title = Utf16ToUtf8(loaded.title);
    page->body = PlainText(Utf16ToUtf8(loaded.bodyHtml.View()));
    return true;
}

std::string PlainText(std::string_view html) {
    static const std::pair<std::string_view, std::string_view> kReferences[] = {
        {"&amp;", "&"}, {"&lt;", "<"}, {"&gt;", ">"}, {"&quot;", "\""}, {"&nbsp;", " "}};
    std::string text;
    text.reserve(html.size() / 2);
    size_t i = 0;
    while (i < html.size()) {
        const char c = html[i];
        if (c == '<') {
            const std::string name = TagName(html, i);
            size_t end = html.find('>', i);
            // A '<' with no '>' after it ends the text, dropping the rest.
            if (end == std::string_view::npos) break;
            if (name == "script" || name == "style") {
                size_t close = html.find("</", end);
                // Looks for "</" until one names the same element, so "</b>" inside a script does
                // not end it; with none, everything after is dropped.
                while (close != std::string_view::npos && TagName(html, close + 1) != name)
                    close = html.find("</", close + 2);
                end = close == std::string_view::npos ? html.size() : html.find('>', close);
                if (end == std::string_view::npos) end = html.size();
            }
            // Each tag becomes one space so the words on either side stay apart: "a<br>b" gives "a
            // b".
            text.push_back(' ');
            i = end + 1;
            continue;
        }
        if (c == '&') {
            bool decoded = false;
            for (const auto& [reference, character] : kReferences)
                if (html.compare(i, reference.size(), reference) == 0) {
                    text += character;
                    i += reference.size();
                    decoded = true;
                    break;
                }
            // Any other '&' is copied as is.
            if (decoded) continue;
        }
        text.push_back(c);
        ++i;
    }
    return text;
}

}  // namespace compare
