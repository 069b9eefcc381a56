// "terms", "settings", "clear", "register" and "unregister" through the
// module's scripting object and entry points.
#include <gtest/gtest.h>

#include <filesystem>

#include "apps/pathmere/cli_sandbox.h"

namespace {

TEST(CliTerms, ListAndDelete) {
    CliSandbox box;
    EXPECT_EQ(box.Run({"terms"}).out, "");
    for (const char* text : {"first words", "caf\xC3\xA9", "third"}) box.Run({"next", text});
    CliRun list = box.Run({"terms", "list"});
    ASSERT_EQ(list.status, 0) << list.err;
    std::vector<std::string> terms = list.OutLines();
    std::sort(terms.begin(), terms.end());
    EXPECT_EQ(terms, (std::vector<std::string>{"caf\xC3\xA9", "first words", "third"}));

    CliRun removed = box.Run({"terms", "delete", "first words"});
    EXPECT_EQ(removed.status, 0) << removed.err;
    EXPECT_EQ(box.Run({"terms", "delete", "caf\xC3\xA9"}).status, 0);
    EXPECT_EQ(box.Run({"terms"}).out, "third\n");

    CliRun unknown = box.Run({"terms", "delete", "never searched"});
    EXPECT_EQ(unknown.status, 1);
    EXPECT_EQ(unknown.ErrLines().size(), 1u);
}

TEST(CliSettings, ShowAndSetAreKeptPerUser) {
    CliSandbox box;
    CliRun show = box.Run({"settings"});
    ASSERT_EQ(show.status, 0) << show.err;
    EXPECT_NE(show.out.find("cache days:   180\n"), std::string::npos) << show.out;
    EXPECT_NE(show.out.find("cache terms:  100\n"), std::string::npos);
    EXPECT_NE(show.out.find("(version 1.00)"), std::string::npos);

    EXPECT_EQ(box.Run({"settings", "set", "--cache-days", "30"}).status, 0);
    EXPECT_EQ(box.Run({"settings", "set", "--cache-terms=7"}).status, 0);
    show = box.Run({"settings", "show"});
    EXPECT_NE(show.out.find("cache days:   30\n"), std::string::npos) << show.out;
    EXPECT_NE(show.out.find("cache terms:  7\n"), std::string::npos) << show.out;
    EXPECT_TRUE(std::filesystem::exists(box.ConfigFolder() + "/pathmere/HKEY_CURRENT_USER.reg"));
    // The largest number of days whose seconds fit.
    EXPECT_EQ(box.Run({"settings", "set", "--cache-days", "24855", "--cache-terms", "0"}).status,
              0);
    EXPECT_NE(box.Run({"settings"}).out.find("cache days:   24855\n"), std::string::npos);
}

TEST(CliClear, AsksFirst) {
    CliSandbox box;
    ASSERT_EQ(box.Run({"capture", "https://e.example/", "-"}, "<body>precious</body>").status, 0);
    for (const char* answer : {"n\n", "", "maybe\n"}) {
        SCOPED_TRACE(answer);
        CliRun declined = box.Run({"clear"}, answer);
        EXPECT_EQ(declined.status, 1);
        EXPECT_NE(declined.err.find("nothing was removed"), std::string::npos) << declined.err;
        EXPECT_EQ(box.Run({"all", "precious"}).status, 0);
    }
    EXPECT_EQ(box.Run({"clear"}, "y\n").status, 0);
    EXPECT_EQ(box.Run({"all", "precious"}).status, 1);
    ASSERT_EQ(box.Run({"capture", "https://e.example/", "-"}, "<body>precious</body>").status, 0);
    EXPECT_EQ(box.Run({"clear", "--yes"}).status, 0);
    EXPECT_EQ(box.Run({"all", "precious"}).status, 1);
    EXPECT_NE(box.Run({"status"}).out.find("Pages stored:   0\n"), std::string::npos);
}

TEST(CliRegistration, RegisterAndUnregister) {
    CliSandbox box;
    std::string classes = box.ConfigFolder() + "/pathmere/HKEY_CLASSES_ROOT.reg";
    CliRun reg = box.Run({"register"});
    ASSERT_EQ(reg.status, 0) << reg.err;
    EXPECT_EQ(reg.out, "Registered " + box.ModuleFolder() + "/libpathmere.so\n");
    std::string written = CliSandbox::ReadAll(classes);
    EXPECT_NE(written.find("Pathmere.Trove"), std::string::npos);
    EXPECT_NE(written.find(box.ModuleFolder() + "/libpathmere.so"), std::string::npos);

    CliRun unreg = box.Run({"unregister"});
    ASSERT_EQ(unreg.status, 0) << unreg.err;
    EXPECT_EQ(CliSandbox::ReadAll(classes).find("Pathmere.Trove"), std::string::npos);
}

}  // namespace
