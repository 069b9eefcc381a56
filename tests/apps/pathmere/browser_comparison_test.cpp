// The command line's reading of saved pages against the browser itself:
// real documentation pages are read both by the command line's reader and
// by headless Chromium (document.title, document.body.outerHTML). For every
// page the title and the body must be the browser's byte for byte, and so
// the words that the module's own page-capture code takes from them the
// same. Skipped where Chromium, node with puppeteer-core, or the
// documentation packages are not installed.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include "apps/pathmere/cli_sandbox.h"
#include "apps/pathmere/saved_page.h"
#include "browser/page_text.h"
#include "platform/code_page.h"
#include "platform/text_codec.h"
#include "support/word_collector.h"

namespace fs = std::filesystem;

namespace {

constexpr const char* kChromium = "/usr/bin/chromium";
constexpr size_t kPagesPerFolder = 110;

// Documentation folders of three Debian packages, written by different tools.
const char* const kFolders[] = {
    "/usr/share/doc/python3.11/html",
    "/usr/share/doc/postgresql-doc-15/html",
    "/usr/share/cppreference/doc/html",
};

// kPagesPerFolder pages spread evenly over the folder's pages in name order.
std::vector<std::string> PagesOf(const std::string& folder) {
    std::vector<std::string> all;
    std::error_code ec;
    for (fs::recursive_directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        std::string ext = it->path().extension().string();
        if (it->is_regular_file(ec) && (ext == ".html" || ext == ".htm"))
            all.push_back(it->path().string());
    }
    std::sort(all.begin(), all.end());
    std::vector<std::string> chosen;
    if (all.size() < kPagesPerFolder) return chosen;
    for (size_t i = 0; i < kPagesPerFolder; ++i)
        chosen.push_back(all[i * all.size() / kPagesPerFolder]);
    return chosen;
}

// The words a page gives the module: its title's and its body's.
std::set<std::string> ModuleWords(std::u16string_view title, std::u16string_view body) {
    WordCollector sink;
    std::string titleText = Utf16ToAnsi(title);
    SplitWords(titleText.data(), titleText.size(), sink);
    StripHtml(body, sink);
    return sink.words;
}

std::string Difference(const std::set<std::string>& a, const std::set<std::string>& b) {
    std::string out;
    for (const std::string& word : a)
        if (!b.count(word) && out.size() < 300) out += " " + word;
    return out;
}

// Where two texts part: the offset and a little of each from there, or ""
// when they are the same.
std::string FirstDifference(std::u16string_view ours, std::u16string_view browsers) {
    if (ours == browsers) return "";
    const size_t at =
        std::mismatch(ours.begin(), ours.end(), browsers.begin(), browsers.end()).first -
        ours.begin();
    const auto around = [at](std::u16string_view text) { return Utf16ToUtf8(text.substr(at, 60)); };
    return "they part at " + std::to_string(at) + " of " + std::to_string(ours.size()) + " / " +
           std::to_string(browsers.size()) + ": ours \"" + around(ours) + "\", the browser's \"" +
           around(browsers) + "\"";
}

TEST(BrowserComparison, RealPagesGiveTheBrowsersTitleBodyAndWords) {
    const std::string script =
        std::string(PATHMERE_SOURCE_DIR) + "/tests/apps/pathmere/browser_documents.mjs";
    if (!fs::exists(kChromium)) GTEST_SKIP() << "Chromium is not installed";
    if (!fs::exists(std::string(PATHMERE_SOURCE_DIR) + "/node_modules/puppeteer-core") ||
        std::system("command -v node >/dev/null 2>&1") != 0)
        GTEST_SKIP() << "node with puppeteer-core is not installed (npm ci)";
    std::vector<std::string> pages;
    for (const char* folder : kFolders) {
        std::vector<std::string> some = PagesOf(folder);
        if (some.empty()) GTEST_SKIP() << folder << " holds too few pages (package not installed)";
        pages.insert(pages.end(), some.begin(), some.end());
    }

    TempDir work;
    {
        std::ofstream list(work / "list");
        for (const std::string& page : pages) list << page << "\n";
    }
    std::string command = "node '" + script + "' " + kChromium + " '" + (work / "list") + "' '" +
                          work.path() + "' >'" + (work / "log") + "' 2>&1";
    ASSERT_EQ(std::system(command.c_str()), 0) << CliSandbox::ReadAll(work / "log");

    size_t sameWords = 0, sameTitle = 0, sameBody = 0;
    for (size_t i = 0; i < pages.size(); ++i) {
        SCOPED_TRACE(pages[i]);
        std::string bytes, reason, decoded;
        ASSERT_TRUE(ReadPageFile(pages[i], &bytes, &reason)) << reason;
        LoadedPage ours;
        ASSERT_TRUE(ReadDocument(DecodePageText(bytes, &decoded), u"file:", &ours, &reason))
            << reason;
        std::u16string title =
            Utf8ToUtf16(CliSandbox::ReadAll(work / (std::to_string(i) + ".title")));
        std::u16string body =
            Utf8ToUtf16(CliSandbox::ReadAll(work / (std::to_string(i) + ".body")));

        EXPECT_EQ(FirstDifference(ours.title, title), "") << "the title";
        EXPECT_EQ(FirstDifference(ours.bodyHtml.View(), body), "") << "the body";
        std::set<std::string> ourWords = ModuleWords(ours.title, ours.bodyHtml.View());
        std::set<std::string> browserWords = ModuleWords(title, body);
        EXPECT_EQ(ourWords, browserWords)
            << "only ours:" << Difference(ourWords, browserWords)
            << "\nonly the browser's:" << Difference(browserWords, ourWords);
        sameWords += ourWords == browserWords;
        sameTitle += ours.title == title;
        sameBody += ours.bodyHtml.View() == body;
    }
    std::printf(
        "%zu pages: words identical for %zu, titles identical for %zu, body outer HTML "
        "identical byte for byte for %zu\n",
        pages.size(), sameWords, sameTitle, sameBody);
}

}  // namespace
