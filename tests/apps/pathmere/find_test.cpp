// "next", "forget" and "all": the toolbar's search commands through the
// module's own toolbar, with the search position kept between runs.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>

#include "apps/pathmere/cli_sandbox.h"

namespace {

// Captures three pages about london bridge and one without the bridge.
void CaptureLondonPages(CliSandbox& box) {
    for (const char* name : {"a", "b", "c"})
        ASSERT_EQ(
            box.Run({"capture", std::string("https://london.example/") + name, "-"},
                    std::string("<title>London Bridge ") + name + "</title><body>river</body>")
                .status,
            0);
    ASSERT_EQ(
        box.Run({"capture", "https://london.example/tower", "-"}, "<title>London Tower</title>")
            .status,
        0);
}

TEST(CliFind, NextWalksThroughTheMatchesAcrossRuns) {
    CliSandbox box;
    ASSERT_NO_FATAL_FAILURE(CaptureLondonPages(box));
    std::vector<std::string> order = box.Run({"all", "london", "bridge"}).OutLines();
    ASSERT_EQ(order.size(), 3u);

    std::vector<std::string> walked;
    for (int i = 0; i < 3; ++i) {
        CliRun run = box.Run({"next", "london", "bridge"});
        ASSERT_EQ(run.status, 0) << run.err;
        walked.push_back(run.out.substr(0, run.out.size() - 1));
    }
    EXPECT_EQ(walked, order);  // the same pages, in store order
    // Round the store again; without words the last text goes on.
    EXPECT_EQ(box.Run({"next"}).out, order[0] + "\n");
    EXPECT_EQ(box.Run({"next", "london bridge"}).out, order[1] + "\n");  // the same text

    // Another text starts at the beginning again.
    EXPECT_EQ(box.Run({"next", "London", "bridge"}).out, order[0] + "\n");
}

TEST(CliFind, NothingFoundIsStatusOne) {
    CliSandbox box;
    ASSERT_NO_FATAL_FAILURE(CaptureLondonPages(box));
    CliRun run = box.Run({"next", "paris"});
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.ErrLines().size(), 1u);
    EXPECT_EQ(box.Run({"all", "paris"}).status, 1);

    // The only page with "tower": found, then no other page.
    EXPECT_EQ(box.Run({"next", "tower"}).out, "https://london.example/tower\n");
    CliRun again = box.Run({"next", "tower"});
    EXPECT_EQ(again.status, 1);
    EXPECT_NE(again.err.find("no other page"), std::string::npos) << again.err;
}

// A run that leaves the position where it was leaves its file alone (the
// same file, not a copy renamed over it); one that moves it replaces it.
TEST(CliFind, AnUnmovedPositionIsNotWrittenAgain) {
    CliSandbox box;
    ASSERT_NO_FATAL_FAILURE(CaptureLondonPages(box));
    const std::string stateFile = box.StateFolder() + "/pathmere/search-state";
    const auto fileNumber = [&] {
        struct stat info {};
        EXPECT_EQ(::stat(stateFile.c_str(), &info), 0);
        return info.st_ino;
    };
    ASSERT_EQ(box.Run({"next", "paris"}).status, 1);
    const auto first = fileNumber();
    const std::string position = CliSandbox::ReadAll(stateFile);
    ASSERT_EQ(box.Run({"next", "paris"}).status, 1);
    EXPECT_EQ(fileNumber(), first);
    EXPECT_EQ(CliSandbox::ReadAll(stateFile), position);

    ASSERT_EQ(box.Run({"next", "tower"}).out, "https://london.example/tower\n");
    EXPECT_NE(CliSandbox::ReadAll(stateFile), position);
    // The position moved on and the next run goes on from it: had it not
    // been written, "tower" would be a new text and find its page again.
    EXPECT_EQ(box.Run({"next", "tower"}).status, 1);
}

TEST(CliFind, ForgetRemovesThePageFoundLast) {
    CliSandbox box;
    ASSERT_NO_FATAL_FAILURE(CaptureLondonPages(box));
    std::vector<std::string> order = box.Run({"all", "london", "bridge"}).OutLines();
    ASSERT_EQ(order.size(), 3u);

    // As the first command for a text, forget forgets nothing, and says why.
    CliRun first = box.Run({"forget", "london", "bridge"});
    EXPECT_EQ(first.out, order[0] + "\n");
    EXPECT_EQ(first.err.rfind("pathmere: forget: forgot nothing: this search text is new", 0), 0u)
        << first.err;
    EXPECT_EQ(box.Run({"all", "london", "bridge"}).OutLines().size(), 3u);
    // Now the page found last goes, is named, and the next one is found.
    CliRun second = box.Run({"forget"});
    EXPECT_EQ(second.out, order[1] + "\n");
    EXPECT_EQ(second.err, "pathmere: forget: forgot " + order[0] + "\n");
    std::vector<std::string> left = box.Run({"all", "london", "bridge"}).OutLines();
    EXPECT_EQ(left, (std::vector<std::string>{order[1], order[2]}));
    EXPECT_EQ(box.Run({"all", "river"}).OutLines().size(), 2u);
}

// Forget with nothing to forget writes nothing: after a search that found no
// page, and again after the page found last was forgotten and nothing came
// next. The store stays sound (no name is written for a page not stored).
TEST(CliFind, ForgetWithNothingToForgetWritesNothing) {
    CliSandbox box;
    ASSERT_NO_FATAL_FAILURE(CaptureLondonPages(box));
    const size_t pages = box.Run({"all", "london"}).OutLines().size();
    ASSERT_EQ(box.Run({"next", "paris"}).status, 1);
    EXPECT_EQ(box.Run({"forget", "paris"}).status, 1);
    CliRun sound = box.Run({"check"});
    EXPECT_EQ(sound.status, 0) << sound.out << sound.err;

    ASSERT_EQ(box.Run({"next", "tower"}).out, "https://london.example/tower\n");
    box.Run({"forget", "tower"});  // forgets the tower; no other page follows
    ASSERT_EQ(box.Run({"all", "tower"}).status, 1);
    box.Run({"forget", "tower"});  // the page found last: none
    sound = box.Run({"check"});
    EXPECT_EQ(sound.status, 0) << sound.out << sound.err;
    EXPECT_EQ(box.Run({"all", "london"}).OutLines().size(), pages - 1);
}

// On a terminal, forget shows the page it would remove and removes it only
// when the user answers y; --yes does not ask.
TEST(CliFind, ForgetOnATerminalAsksFirst) {
    CliSandbox box;
    ASSERT_NO_FATAL_FAILURE(CaptureLondonPages(box));
    std::vector<std::string> order = box.Run({"all", "london", "bridge"}).OutLines();
    ASSERT_EQ(order.size(), 3u);
    ASSERT_EQ(box.Run({"next", "london", "bridge"}).out, order[0] + "\n");

    CliRun declined = box.RunOnTerminal({"forget"}, "n\n");
    if (declined.status == -1) GTEST_SKIP() << "no script(1) to make a terminal";
    EXPECT_EQ(declined.status, 1) << declined.out;
    EXPECT_NE(declined.out.find("Forget " + order[0] + "? [y/N]"), std::string::npos)
        << declined.out;
    EXPECT_NE(declined.out.find("not confirmed; nothing was forgotten"), std::string::npos)
        << declined.out;
    EXPECT_EQ(box.Run({"all", "london", "bridge"}).OutLines().size(), 3u);

    CliRun confirmed = box.RunOnTerminal({"forget"}, "y\n");
    EXPECT_EQ(confirmed.status, 0) << confirmed.out;
    EXPECT_NE(confirmed.out.find("Forget " + order[0] + "? [y/N]"), std::string::npos)
        << confirmed.out;
    EXPECT_NE(confirmed.out.find("forgot " + order[0]), std::string::npos) << confirmed.out;
    EXPECT_EQ(box.Run({"all", "london", "bridge"}).OutLines(),
              (std::vector<std::string>{order[1], order[2]}));

    CliRun unasked = box.RunOnTerminal({"forget", "--yes"});
    EXPECT_EQ(unasked.status, 0) << unasked.out;
    EXPECT_EQ(unasked.out.find("[y/N]"), std::string::npos) << unasked.out;
    EXPECT_EQ(box.Run({"all", "london", "bridge"}).OutLines(), std::vector<std::string>{order[2]});
}

// A text without letters or digits names no word: said once, nothing is
// searched, and no term is remembered.
TEST(CliFind, TextWithoutWordCharactersIsToldOnce) {
    CliSandbox box;
    ASSERT_NO_FATAL_FAILURE(CaptureLondonPages(box));
    for (const char* command : {"next", "forget", "all"}) {
        SCOPED_TRACE(command);
        CliRun run = box.Run({command, "!!!", "%%"});
        EXPECT_EQ(run.status, 2);
        EXPECT_EQ(run.out, "");
        EXPECT_EQ(run.err, std::string("pathmere: ") + command +
                               ": '!!! %%' holds no letters or digits, so it names no word to "
                               "search for; nothing was searched\n");
    }
    EXPECT_EQ(box.Run({"terms"}).out.find("!!!"), std::string::npos);
    // Typographic marks and emoji fold to no word either.
    for (const char* typed : {"“” €", "😀 ™", "— «»"}) {
        CliRun run = box.Run({"all", typed});
        EXPECT_EQ(run.status, 2) << typed;
        EXPECT_NE(run.err.find("holds no letters"), std::string::npos) << typed;
    }
}

TEST(CliFind, SearchTextIsTakenExactlyNotCompleted) {
    CliSandbox box;
    ASSERT_EQ(box.Run({"capture", "https://e.example/cat", "-"}, "<body>cat</body>").status, 0);
    ASSERT_EQ(
        box.Run({"capture", "https://e.example/catfood", "-"}, "<body>cat food</body>").status, 0);
    // "cat food" is remembered; the search box would complete "cat" to it.
    ASSERT_EQ(box.Run({"next", "cat", "food"}).status, 0);
    EXPECT_EQ(box.Run({"all", "cat"}).OutLines().size(), 2u);
    CliRun terms = box.Run({"terms"});
    EXPECT_NE(terms.out.find("cat food\n"), std::string::npos);
    EXPECT_NE(terms.out.find("cat\n"), std::string::npos);
}

// Words typed with or without accents, in another script or with keyboard
// quotes find the page; the remembered terms show them as typed where the
// code page holds them, transliterated where it cannot.
TEST(CliFind, TypedWordsInAnyScriptFindThePage) {
    CliSandbox box;
    ASSERT_EQ(box.Run({"capture", "https://e.example/size", "-"},
                      "<title>Größe</title><body>Москва — it’s “bio” 北京</body>")
                  .status,
              0);
    ASSERT_EQ(
        box.Run({"capture", "https://e.example/other", "-"}, "<body>other page</body>").status, 0);
    for (const char* typed : {"grösse", "GROSSE", "москва", "moskva", "it's", "bio", "京"}) {
        CliRun run = box.Run({"all", typed});
        EXPECT_EQ(run.OutLines(), std::vector<std::string>{"https://e.example/size"}) << typed;
    }
    CliRun terms = box.Run({"terms"});
    EXPECT_NE(terms.out.find("grösse\n"), std::string::npos) << terms.out;
    EXPECT_NE(terms.out.find("moskva\n"), std::string::npos) << terms.out;
}

TEST(CliFind, PositionBelongsToItsDataFolderAndSurvivesDamage) {
    CliSandbox box;
    ASSERT_NO_FATAL_FAILURE(CaptureLondonPages(box));
    std::vector<std::string> order = box.Run({"all", "bridge"}).OutLines();
    ASSERT_EQ(box.Run({"next", "bridge"}).out, order[0] + "\n");
    std::string stateFile = box.StateFolder() + "/pathmere/search-state";
    ASSERT_TRUE(std::filesystem::exists(stateFile));

    // A damaged state file starts a fresh search.
    box.WriteFile(stateFile, "data-folder " + box.DataFolder() + "\nposition x y\n");
    EXPECT_EQ(box.Run({"next", "bridge"}).out, order[0] + "\n");
    EXPECT_EQ(box.Run({"next", "bridge"}).out, order[1] + "\n");
    // A state of another data folder is not used.
    std::string text = CliSandbox::ReadAll(stateFile);
    size_t at = text.find(box.DataFolder());
    ASSERT_NE(at, std::string::npos);
    box.WriteFile(stateFile, text.replace(at, box.DataFolder().size(), "/elsewhere/data_256_17"));
    EXPECT_EQ(box.Run({"next", "bridge"}).out, order[0] + "\n");
    // The last line counts without its newline too: the position put last.
    text = CliSandbox::ReadAll(stateFile);
    const size_t positionAt = text.find("\nposition ");
    ASSERT_NE(positionAt, std::string::npos);
    const size_t positionEnd = text.find('\n', positionAt + 1);
    const std::string position = text.substr(positionAt + 1, positionEnd - positionAt - 1);
    text.erase(positionAt + 1, positionEnd - positionAt);
    box.WriteFile(stateFile, text + position);
    EXPECT_EQ(box.Run({"next", "bridge"}).out, order[1] + "\n");
}

TEST(CliFind, SearchStillWorksAfterAClear) {
    CliSandbox box;
    ASSERT_NO_FATAL_FAILURE(CaptureLondonPages(box));
    ASSERT_EQ(box.Run({"next", "bridge"}).status, 0);
    ASSERT_EQ(box.Run({"clear", "--yes"}).status, 0);
    EXPECT_EQ(box.Run({"next", "bridge"}).status, 1);  // the old position points at nothing
    ASSERT_EQ(box.Run({"capture", "https://e.example/new", "-"}, "<body>bridge</body>").status, 0);
    EXPECT_EQ(box.Run({"next", "bridge"}).out, "https://e.example/new\n");
}

}  // namespace
