// "capture": one saved page (file or standard input) captured as the
// browser hands it over and found again by the words of its title and body;
// bad input refused with one line and nothing stored.
#include <gtest/gtest.h>

#include <filesystem>

#include "apps/pathmere/cli_sandbox.h"

namespace {

TEST(CliCapture, PageIsFoundByTitleAndBodyWords) {
    CliSandbox box;
    std::string file =
        box.WritePage("bridge.html", "Tower Bridge &amp; river", "The bascules of london");
    CliRun run = box.Run({"capture", "https://example.com/bridge", file});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out, "Captured https://example.com/bridge \"Tower Bridge & river\"\n");
    for (const char* words : {"tower", "bascules london", "River"}) {
        SCOPED_TRACE(words);
        CliRun all = box.Run({"all", words});
        EXPECT_EQ(all.status, 0) << all.err;
        EXPECT_EQ(all.out, "https://example.com/bridge\n");
    }
    EXPECT_EQ(box.Run({"all", "thames"}).status, 1);
}

TEST(CliCapture, PageFromStandardInput) {
    CliSandbox box;
    std::string page =
        "<html><head><title>Piped</title></head><body>marmalade sandwich</body></html>";
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"capture", "https://example.com/a"},
          std::vector<std::string>{"capture", "https://example.com/b", "-"}}) {
        CliRun run = box.Run(args, page);
        EXPECT_EQ(run.status, 0) << run.err;
    }
    CliRun all = box.Run({"all", "marmalade"});
    EXPECT_EQ(all.OutLines().size(), 2u) << all.out;
}

// On a terminal nothing is piped in: capture without a file does not wait
// for a page to be typed, and stores nothing.
TEST(CliCapture, NoFileOnATerminalIsRefused) {
    CliSandbox box;
    CliRun run = box.RunOnTerminal({"capture", "https://example.com/typed"});
    if (run.status == -1) GTEST_SKIP() << "no script(1) to make a terminal";
    EXPECT_EQ(run.status, 2);
    EXPECT_NE(run.out.find("pathmere: capture: give a saved page file, or pipe the page into "
                           "standard input"),
              std::string::npos)
        << run.out;
    EXPECT_EQ(box.Run({"status"}).out.find("Pages stored:   0\n"), 0u);
}

// The page's bytes are decoded as a browser decodes them, and its words
// reach the module's 8-bit code page; the command line's UTF-8 search text
// meets them there.
TEST(CliCapture, EncodingsOfSavedPages) {
    CliSandbox box;
    struct Case {
        const char* name;
        std::string bytes;
    } cases[] = {
        {"utf8.html", "<html><body>caf\xC3\xA9 one</body></html>"},
        {"latin.html",
         "<html><head><meta charset=iso-8859-1></head><body>caf\xE9 two</body></html>"},
        {"sniffed.html", "<html><body>caf\xE9 three</body></html>"},  // not UTF-8: Windows-1252
        {"bom.html", "\xEF\xBB\xBF<html><body>caf\xC3\xA9 four</body></html>"},
        {"utf16.html", std::string("\xFF\xFE<\0b\0>\0c\0a\0f\0\xE9\0 \0f\0i\0v\0e\0", 26)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CliRun run = box.Run({"capture", std::string("https://example.com/") + c.name,
                              box.WriteFile(c.name, c.bytes)});
        ASSERT_EQ(run.status, 0) << run.err;
    }
    CliRun all = box.Run({"all", "caf\xC3\xA9"});
    EXPECT_EQ(all.OutLines().size(), 5u) << all.out << all.err;
    EXPECT_EQ(box.Run({"all", "caf\xC3\xA9", "three"}).out, "https://example.com/sniffed.html\n");
    EXPECT_EQ(box.Run({"all", "five"}).out, "https://example.com/utf16.html\n");
}

TEST(CliCapture, BadInputIsRefusedAndNothingStored) {
    CliSandbox box;
    std::string binary(
        "\x7F"
        "ELF\x02\x01\x01\0\0\0\0\0\0\0\0\0 sandwich",
        26);
    struct Case {
        const char* what;
        std::vector<std::string> args;
        const char* message;
    } cases[] = {
        {"missing file",
         {"capture", "https://e.example/", box.Root() + "/pages/none.html"},
         "No such file"},
        {"a folder", {"capture", "https://e.example/", box.Root() + "/pages"}, "directory"},
        {"binary file",
         {"capture", "https://e.example/", box.WriteFile("prog.html", binary)},
         "binary"},
        {"binary input", {"capture", "https://e.example/", "-"}, "binary"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CliRun run = box.Run(c.args, binary);
        EXPECT_EQ(run.status, 3);
        ASSERT_EQ(run.ErrLines().size(), 1u) << run.err;
        EXPECT_NE(run.err.find(c.message), std::string::npos) << run.err;
        EXPECT_EQ(run.out, "");
    }
    EXPECT_EQ(box.Run({"all", "sandwich"}).status, 1);
}

TEST(CliCapture, UnreadableFile) {
    CliSandbox box;
    if (!box.PermissionsAreEnforced()) GTEST_SKIP() << "permissions do not stop this user";
    std::string file = box.WritePage("secret.html", "Secret", "hidden");
    std::filesystem::permissions(file, std::filesystem::perms::none);
    CliRun run = box.Run({"capture", "https://e.example/", file});
    EXPECT_EQ(run.status, 3);
    EXPECT_NE(run.err.find("Permission denied"), std::string::npos) << run.err;
}

// A data folder that cannot take files: told in one line before anything
// is captured.
TEST(CliCapture, UnwritableDataFolder) {
    CliSandbox box;
    std::string page = box.WritePage("p.html", "Title", "words");
    // A file where the folder should be stops everyone, the superuser too.
    box.WriteFile(box.DataFolder(), "in the way");
    CliRun run = box.Run({"capture", "https://e.example/", page});
    EXPECT_EQ(run.status, 3);
    ASSERT_EQ(run.ErrLines().size(), 1u) << run.err;
    EXPECT_NE(run.err.find("is not a folder"), std::string::npos) << run.err;

    if (!box.PermissionsAreEnforced()) return;
    std::filesystem::remove(box.DataFolder());
    std::filesystem::create_directory(box.DataFolder());
    std::filesystem::permissions(
        box.DataFolder(), std::filesystem::perms::owner_read | std::filesystem::perms::owner_exec);
    run = box.Run({"capture", "https://e.example/", page});
    EXPECT_EQ(run.status, 3);
    EXPECT_NE(run.err.find("not writable"), std::string::npos) << run.err;
    std::filesystem::permissions(box.DataFolder(), std::filesystem::perms::owner_all);
}

// A page without a body tag gets the body a browser makes; a body never
// closed runs to the end; a "<body" inside a script is no body.
TEST(CliCapture, DocumentShapes) {
    CliSandbox box;
    struct Case {
        const char* name;
        const char* html;
        const char* word;
    } cases[] = {
        {"nobody", "<html><head><title>t</title></head>orphaned paragraph</html>", "orphaned"},
        {"unclosed", "<html><body><p>dangling text", "dangling"},
        {"script",
         "<html><head><script>var s='<body>decoy';</script></head><body>genuine</body></html>",
         "genuine"},
        {"bare", "just words here", "words"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_EQ(
            box.Run({"capture", std::string("https://e.example/") + c.name, "-"}, c.html).status,
            0);
        EXPECT_EQ(box.Run({"all", c.word}).out, std::string("https://e.example/") + c.name + "\n");
    }
    EXPECT_EQ(box.Run({"all", "decoy"}).status, 1);
}

// The page-name file keeps 3999 bytes of an address. Two addresses alike in
// those bytes were stored cut and came back as one, and forget could never
// remove them: a longer address is refused, and one of 3999 bytes comes back
// whole.
TEST(CliCapture, AnAddressIsStoredWholeOrRefused) {
    CliSandbox box;
    const std::string stem = "https://e.example/";
    const std::string longest = stem + std::string(3999 - stem.size(), 'a');
    for (const std::string& tail : {std::string("b"), std::string("c")}) {
        CliRun refused = box.Run({"capture", longest + tail, "-"}, "<body>lengthword</body>");
        EXPECT_EQ(refused.status, 2);
        EXPECT_EQ(refused.err,
                  "pathmere: capture: the address is 4000 bytes long; Pathmere keeps addresses of "
                  "at most 3999 bytes\n");
        EXPECT_EQ(refused.out, "");
    }
    EXPECT_EQ(box.Run({"all", "lengthword"}).status, 1) << "nothing was stored cut";

    ASSERT_EQ(box.Run({"capture", longest, "-"}, "<body>lengthword</body>").status, 0);
    EXPECT_EQ(box.Run({"all", "lengthword"}).out, longest + "\n");
    // Forget finds and removes it by its whole address.
    ASSERT_EQ(box.Run({"next", "lengthword"}).out, longest + "\n");
    CliRun forget = box.Run({"forget", "--yes"});
    EXPECT_EQ(forget.ErrLines().at(0), "pathmere: forget: forgot " + longest);
    EXPECT_EQ(box.Run({"all", "lengthword"}).status, 1);
}

// What capture says it stored is what the store gives back: bytes that are
// not UTF-8, and characters the module's 8-bit characters lack, are shown as
// stored ("?"), the same as "all" shows them.
TEST(CliCapture, TheAddressPrintedIsTheOneStored) {
    CliSandbox box;
    struct Case {
        std::string given;
        std::string stored;
    };
    const Case cases[] = {
        {"https://e.example/caf\xC3\xA9", "https://e.example/caf\xC3\xA9"},  // é is kept
        {"https://e.example/bad\xFF\xFE"
         "bytes",
         "https://e.example/bad??bytes"},
        {"https://e.example/\xE6\x97\xA5", "https://e.example/?"},  // 日 is not kept
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stored);
        CliRun run = box.Run({"capture", c.given, "-"}, "<title>T</title><body>storedword</body>");
        ASSERT_EQ(run.status, 0) << run.err;
        EXPECT_EQ(run.out, "Captured " + c.stored + " \"T\"\n");
        CliRun all = box.Run({"all", "storedword"});
        EXPECT_NE(all.out.find(c.stored + "\n"), std::string::npos) << all.out;
        ASSERT_EQ(box.Run({"clear", "--yes"}).status, 0);
    }
}

}  // namespace
