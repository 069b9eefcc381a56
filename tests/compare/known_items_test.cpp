// The known-item searches of the comparison: enough of them, each answer a
// page of the corpus, the search not the page's title copied; and the
// figures made of their ranks.
#include "bench/compare/known_items.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <set>

#include "bench/compare/corpus.h"

namespace compare {
namespace {

std::string Lowered(std::string text) {
    for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

// The corpus file an answer names ("<package folder>/html/<page>"), with the
// index of its corpus folder; "" when no folder of the corpus holds it.
std::string AnswerFile(const std::string& answer, size_t* folderIndex) {
    const size_t html = answer.find("/html/");
    if (html == std::string::npos) return "";
    const std::string folderTail = answer.substr(0, html + 5);
    for (size_t i = 0; i < CorpusFolders().size(); ++i) {
        if (!CorpusFolders()[i].ends_with(folderTail)) continue;
        *folderIndex = i;
        return CorpusFolders()[i] + answer.substr(html + 5);
    }
    return "";
}

TEST(KnownItems, FortyOrMoreAcrossTheThreePackagesEachAnsweredByACorpusPage) {
    for (const std::string& folder : CorpusFolders())
        if (!std::filesystem::is_directory(folder)) GTEST_SKIP() << folder << " is not installed";
    ASSERT_GE(KnownItems().size(), 40u);
    std::set<std::string> texts;
    size_t perFolder[3] = {0, 0, 0};
    for (const KnownItem& item : KnownItems()) {
        EXPECT_TRUE(texts.insert(item.text).second) << "twice: " << item.text;
        ASSERT_FALSE(item.answers.empty()) << item.text;
        size_t folder = 0;
        for (const std::string& answer : item.answers) {
            const std::string file = AnswerFile(answer, &folder);
            ASSERT_TRUE(std::filesystem::is_regular_file(file)) << answer;
            // What is typed is remembered, not the page's title copied.
            PageText page;
            std::string reason;
            ASSERT_TRUE(ReadPageText(file, &page, &reason)) << file << ": " << reason;
            EXPECT_NE(Lowered(page.title), Lowered(item.text)) << item.text;
        }
        ++perFolder[folder];
    }
    for (size_t count : perFolder) EXPECT_GE(count, 10u);
}

TEST(KnownItems, RanksAndFigures) {
    const KnownItem item{"x", {"/a/re.html", "/a/regex.html"}};
    EXPECT_EQ(FirstAnswerRank(item, {"file:///b/a/other.html", "file:///b/a/regex.html"}), 2u);
    EXPECT_EQ(FirstAnswerRank(item, {"file:///b/a/are.html"}), 0u);  // the whole tail, not a part
    EXPECT_EQ(FirstAnswerRank(item, {}), 0u);
    const KnownItemFigures figures = FiguresOfRanks({1, 2, 0, 6});
    EXPECT_DOUBLE_EQ(figures.successAt1, 0.25);
    EXPECT_DOUBLE_EQ(figures.successAt5, 0.5);
    EXPECT_DOUBLE_EQ(figures.meanReciprocalRank, (1 + 0.5 + 0 + 1.0 / 6) / 4);
    EXPECT_EQ(FiguresOfRanks({}).searches, 0u);
}

// On a large run's store each page is there once per copy of the corpus,
// under copies/N/I (I: the corpus folder): any copy of the answer is a hit.
TEST(KnownItems, AnyCopyOfTheAnswerIsAHit) {
    const std::string python = CorpusFolders()[0], postgres = CorpusFolders()[1];
    const struct {
        const char* address;
        std::string corpusAddress;
    } cases[] = {
        {"file:///w/copies/3/0/howto/unicode.html", python + "/howto/unicode.html"},
        {"/w/copies/16/1/sql-vacuum.html", postgres + "/sql-vacuum.html"},
        {"file:///w/copies/3/1", postgres},
        {"file:///copies/x/copies/0/1/a.html", postgres + "/a.html"},    // the first that fits
        {"file:///w/copies/3/9/a.html", "file:///w/copies/3/9/a.html"},  // no folder 9
        {"file:///w/copies/3/0x/a.html", "file:///w/copies/3/0x/a.html"},
        {"file:///w/copies/3", "file:///w/copies/3"},
        {"file:///doc/re.html", "file:///doc/re.html"},
    };
    for (const auto& c : cases) EXPECT_EQ(CorpusAddressOf(c.address), c.corpusAddress) << c.address;

    const KnownItem item{"x", {"/python3.11/html/howto/unicode.html"}};
    EXPECT_EQ(FirstAnswerRank(item, {"file:///w/copies/2/1/howto/unicode.html",
                                     "file:///w/copies/2/0/howto/unicode.html"}),
              2u);
}

}  // namespace
}  // namespace compare
