// The command line's one escaping of printed text: control bytes, C1
// controls and broken UTF-8 never reach the terminal raw; letters of every
// script do. And the program uses it where it prints what others wrote.
#include "apps/pathmere/shown_text.h"

#include <gtest/gtest.h>

#include "apps/pathmere/cli_sandbox.h"

TEST(ShownText, ControlBytesAreEscaped) {
    struct Case {
        std::string text;
        bool keepLineBreaks;
        std::string shown;
    } cases[] = {
        {"plain text, caf\xC3\xA9 \xE2\x80\x94 \xF0\x9F\x98\x80", false,
         "plain text, caf\xC3\xA9 \xE2\x80\x94 \xF0\x9F\x98\x80"},
        {"\x1B]0;title\x07", false, "\\x1B]0;title\\x07"},
        {"a\nb\tc\rd", false, "a\\x0Ab\\x09c\\x0Dd"},
        {"a\nb\tc\rd", true, "a\nb\tc\\x0Dd"},
        {std::string("nul\0end", 7), false, "nul\\x00end"},
        {"del\x7F", false, "del\\x7F"},
        {"csi\xC2\x9B"
         "2J",
         false, "csi\\xC2\\x9B2J"},  // U+009B, the 8-bit CSI
        {"nbsp\xC2\xA0", false, "nbsp\xC2\xA0"},
        {"lone\x9B", false, "lone\\x9B"},
        {"cut\xE2\x80", false, "cut\\xE2\\x80"},
        {"overlong\xC0\xAF", false, "overlong\\xC0\\xAF"},
        {"surrogate\xED\xA0\x80", false, "surrogate\\xED\\xA0\\x80"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.shown);
        EXPECT_EQ(ShownText(c.text, c.keepLineBreaks), c.shown);
    }
}

// A stored search term and a search text with escape sequences are printed
// escaped, on standard output and in messages.
TEST(ShownText, TheProgramEscapesTermsAndMessages) {
    CliSandbox box;
    ASSERT_EQ(box.Run({"capture", "https://e.example/", "-"}, "<body>plain</body>").status, 0);
    CliRun search = box.Run({"all", "plain\x1B[2J"});
    EXPECT_EQ(search.status, 1);
    EXPECT_NE(search.err.find("plain\\x1B[2J"), std::string::npos) << search.err;
    EXPECT_EQ(search.err.find('\x1B'), std::string::npos);
    CliRun terms = box.Run({"terms", "list"});
    EXPECT_EQ(terms.out, "plain\\x1B[2J\n");
    CliRun unknown = box.Run({"terms", "delete", "x\x07"});
    EXPECT_EQ(unknown.err.find('\x07'), std::string::npos) << unknown.err;
    EXPECT_NE(unknown.err.find("x\\x07"), std::string::npos) << unknown.err;
}
