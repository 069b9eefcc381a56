// "terms", "settings", "clear", "register" and "unregister" through the
// module's scripting object and entry points.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "apps/pathmere/cli_sandbox.h"

namespace {

TEST(CliTerms, ListAndDelete) {
    CliSandbox box;
    EXPECT_EQ(box.Run({"terms"}).out, "");
    // Each "next" search remembers its text as a term; one of them holds non-ASCII UTF-8 bytes, so
    // the list and the delete below must handle those same bytes.
    for (const char* text : {"first words", "caf\xC3\xA9", "third"}) box.Run({"next", text});
    CliRun list = box.Run({"terms", "list"});
    ASSERT_EQ(list.status, 0) << list.err;
    std::vector<std::string> terms = list.OutLines();
    // The listing's order is not what is checked here, so the lines are sorted before the compare.
    std::sort(terms.begin(), terms.end());
    EXPECT_EQ(terms, (std::vector<std::string>{"caf\xC3\xA9", "first words", "third"}));

    CliRun removed = box.Run({"terms", "delete", "first words"});
    EXPECT_EQ(removed.status, 0) << removed.err;
    // The non-ASCII term is deleted by the very bytes it was searched with.
    EXPECT_EQ(box.Run({"terms", "delete", "caf\xC3\xA9"}).status, 0);
    EXPECT_EQ(box.Run({"terms"}).out, "third\n");

    // A term that was never searched is refused with status 1 and exactly one line on standard
    // error.
    CliRun unknown = box.Run({"terms", "delete", "never searched"});
    EXPECT_EQ(unknown.status, 1);
    EXPECT_EQ(unknown.ErrLines().size(), 1u);
}

TEST(CliSettings, ShowAndSetAreKeptPerUser) {
    CliSandbox box;
    CliRun show = box.Run({"settings"});
    ASSERT_EQ(show.status, 0) << show.err;
    // A fresh sandbox shows the defaults, 180 days and 100 terms; the trailing newline in the
    // probe keeps, say, "1800" from matching.
    EXPECT_NE(show.out.find("cache days:   180\n"), std::string::npos) << show.out;
    EXPECT_NE(show.out.find("cache terms:  100\n"), std::string::npos);
    EXPECT_NE(show.out.find("(version 1.00)"), std::string::npos);

    EXPECT_EQ(box.Run({"settings", "set", "--cache-days", "30"}).status, 0);
    // Both the "--cache-days 30" form and the "--cache-terms=7" form are accepted.
    EXPECT_EQ(box.Run({"settings", "set", "--cache-terms=7"}).status, 0);
    show = box.Run({"settings", "show"});
    EXPECT_NE(show.out.find("cache days:   30\n"), std::string::npos) << show.out;
    EXPECT_NE(show.out.find("cache terms:  7\n"), std::string::npos) << show.out;
    // The values are kept per user in HKEY_CURRENT_USER.reg under the sandbox's config folder.
    EXPECT_TRUE(std::filesystem::exists(box.ConfigFolder() + "/pathmere/HKEY_CURRENT_USER.reg"));
    // The largest number of days whose seconds fit.
    EXPECT_EQ(box.Run({"settings", "set", "--cache-days", "24855", "--cache-terms", "0"}).status,
              0);
    // 24855 days is 24855 × 86400 = 2147472000 seconds, just under 2147483647; 24856 days would be
    // 2147558400, which is past it. A cache-terms value of 0 is accepted alongside it.
    EXPECT_NE(box.Run({"settings"}).out.find("cache days:   24855\n"), std::string::npos);
}

TEST(CliClear, AsksFirst) {
    CliSandbox box;
    ASSERT_EQ(box.Run({"capture", "https://e.example/", "-"}, "<body>precious</body>").status, 0);
    // Answers of "n", nothing at all (end of input) and "maybe" all decline: status 1, a message,
    // and the page can still be found.
    for (const char* answer : {"n\n", "", "maybe\n"}) {
        SCOPED_TRACE(answer);
        CliRun declined = box.Run({"clear"}, answer);
        EXPECT_EQ(declined.status, 1);
        EXPECT_NE(declined.err.find("nothing was removed"), std::string::npos) << declined.err;
        EXPECT_EQ(box.Run({"all", "precious"}).status, 0);
    }
    // Only "y" confirms, and then the page is gone.
    EXPECT_EQ(box.Run({"clear"}, "y\n").status, 0);
    EXPECT_EQ(box.Run({"all", "precious"}).status, 1);
    ASSERT_EQ(box.Run({"capture", "https://e.example/", "-"}, "<body>precious</body>").status, 0);
    // --yes skips the question, so no input is given.
    EXPECT_EQ(box.Run({"clear", "--yes"}).status, 0);
    EXPECT_EQ(box.Run({"all", "precious"}).status, 1);
    EXPECT_NE(box.Run({"status"}).out.find("Pages stored:   0\n"), std::string::npos);
}

// The text of every file under the folders that holds needle.
std::vector<std::string> FilesHolding(const std::vector<std::string>& folders,
                                      const std::string& needle) {
    std::vector<std::string> holding;
    for (const std::string& folder : folders) {
        // Because the error_code overload is used, a folder that cannot be opened gives no entries
        // instead of throwing.
        std::error_code ec;
        for (const auto& entry : std::filesystem::recursive_directory_iterator(folder, ec)) {
            if (!entry.is_regular_file()) continue;
            // The file is read in binary and searched as raw bytes, so the needle is found inside
            // store files that are not text too.
            std::ifstream in(entry.path(), std::ios::binary);
            std::ostringstream text;
            text << in.rdbuf();
            if (text.str().find(needle) != std::string::npos)
                holding.push_back(entry.path().string());
        }
    }
    return holding;
}

// Nothing cleared stays readable: after clear no file of the data or state
// folders holds a cleared page's address, nor the saved search's text; the
// remembered terms stay until clear --terms removes them too.
TEST(CliClear, LeavesNoClearedAddressOrSearchOnDisk) {
    CliSandbox box;
    for (const char* page : {"one", "two", "three"})
        ASSERT_EQ(box.Run({"capture", std::string("https://secret.example/clearme-") + page, "-"},
                          "<body>clearword</body>")
                      .status,
                  0);
    // This leaves a saved search and remembers "clearword" as a term in the state folder.
    ASSERT_EQ(box.Run({"next", "clearword"}).status, 0);
    const std::vector<std::string> folders = {box.DataFolder(), box.StateFolder()};
    // This proves the probe does find stored addresses, so the empty results after clear mean
    // something.
    ASSERT_FALSE(FilesHolding(folders, "clearme-one").empty()) << "the probe finds stored names";
    ASSERT_FALSE(FilesHolding({box.StateFolder()}, "clearword").empty());

    CliRun clear = box.Run({"clear", "--yes"});
    ASSERT_EQ(clear.status, 0) << clear.err;
    // The "clearme-" prefix covers all three captured addresses at once.
    EXPECT_EQ(FilesHolding(folders, "clearme-"), std::vector<std::string>{});
    EXPECT_EQ(FilesHolding({box.StateFolder()}, "clearword"), std::vector<std::string>{});
    // With the saved search cleared, "next" without words has nothing to go on with and exits 2.
    EXPECT_EQ(box.Run({"next"}).status, 2) << "no saved search to go on with";
    EXPECT_EQ(box.Run({"terms"}).out, "clearword\n") << "the terms stay without --terms";

    // The store works on as new.
    ASSERT_EQ(
        box.Run({"capture", "https://secret.example/after", "-"}, "<body>clearword</body>").status,
        0);
    // Only the page captured after the clear is found.
    EXPECT_EQ(box.Run({"all", "clearword"}).out, "https://secret.example/after\n");

    CliRun terms = box.Run({"clear", "--terms", "--yes"});
    ASSERT_EQ(terms.status, 0) << terms.err;
    // With --terms the message names both the page store and the search terms, and the data
    // folder.
    EXPECT_EQ(terms.out,
              "Cleared the page store and the search terms in " + box.DataFolder() + "\n");
    EXPECT_EQ(box.Run({"terms"}).out, "");
    EXPECT_EQ(FilesHolding(folders, "clearword"), std::vector<std::string>{});
    // No address from before or after the first clear is left in either folder.
    EXPECT_EQ(FilesHolding(folders, "secret.example"), std::vector<std::string>{});
}

// The command line and the status page refuse the same numbers with the
// same words (the status page's are tested with the scripting object).
TEST(CliSettings, NumbersOutOfRangeAreRefusedInTheStatusPagesWords) {
    CliSandbox box;
    struct Case {
        std::vector<std::string> args;
        std::string message;
    } cases[] = {
        {{"--cache-days", "-1"}, "cache days must be a whole number from 0 to 24855 (got -1)"},
        {{"--cache-days", "24856"},
         "cache days must be a whole number from 0 to 24855 (got 24856)"},
        {{"--cache-terms", "-1"},
         "cache terms must be a whole number from 0 to 2147483647 (got -1)"},
    };
    // Each case is run as "settings set" followed by that case's own option and value.
    for (const Case& c : cases) {
        std::vector<std::string> args = {"settings", "set"};
        args.insert(args.end(), c.args.begin(), c.args.end());
        CliRun run = box.Run(args);
        EXPECT_EQ(run.status, 2);
        // The message is checked whole, with its "pathmere: settings: " prefix and the range given
        // in full.
        EXPECT_EQ(run.err, "pathmere: settings: " + c.message + "\n");
    }
    // The refused values were not written: the days are still the default 180.
    EXPECT_NE(box.Run({"settings"}).out.find("cache days:   180\n"), std::string::npos);
}

TEST(CliRegistration, RegisterAndUnregister) {
    CliSandbox box;
    // Registration is kept in HKEY_CLASSES_ROOT.reg under the sandbox's config folder.
    std::string classes = box.ConfigFolder() + "/pathmere/HKEY_CLASSES_ROOT.reg";
    CliRun reg = box.Run({"register"});
    ASSERT_EQ(reg.status, 0) << reg.err;
    // The output names the module library in the sandbox's module folder.
    EXPECT_EQ(reg.out, "Registered " + box.ModuleFolder() + "/libpathmere.so\n");
    std::string written = CliSandbox::ReadAll(classes);
    EXPECT_NE(written.find("Pathmere.Trove"), std::string::npos);
    EXPECT_NE(written.find(box.ModuleFolder() + "/libpathmere.so"), std::string::npos);

    CliRun unreg = box.Run({"unregister"});
    ASSERT_EQ(unreg.status, 0) << unreg.err;
    // Unregister removes the class name from that file.
    EXPECT_EQ(CliSandbox::ReadAll(classes).find("Pathmere.Trove"), std::string::npos);
}

// register --help says what a Linux user gets, and it is what register does:
// a browser host manifest in each folder it names.
TEST(CliRegistration, HelpNamesTheManifestFoldersRegisterWrites) {
    CliSandbox box;
    CliRun help = box.Run({"register", "--help"});
    ASSERT_EQ(help.status, 0);
    // The help text does not speak of DllRegisterServer.
    EXPECT_EQ(help.out.find("DllRegisterServer"), std::string::npos) << help.out;
    ASSERT_EQ(box.Run({"register"}).status, 0);
    // The sandbox's own home folder stands for the user's home, for the path shown as "~" in the
    // help.
    const std::string home = box.Root() + "/home";
    struct Place {
        const char* shown;
        std::string folder;
    } places[] = {
        {"$XDG_CONFIG_HOME/chromium/NativeMessagingHosts/",
         box.ConfigFolder() + "/chromium/NativeMessagingHosts/"},
        {"$XDG_CONFIG_HOME/google-chrome/NativeMessagingHosts/",
         box.ConfigFolder() + "/google-chrome/NativeMessagingHosts/"},
        {"~/.mozilla/native-messaging-hosts/", home + "/.mozilla/native-messaging-hosts/"},
    };
    for (const Place& place : places) {
        EXPECT_NE(help.out.find(place.shown), std::string::npos) << place.shown;
        // The manifest file com.pathmere.host.json is written into each folder that the help
        // names.
        EXPECT_TRUE(std::filesystem::exists(place.folder + "com.pathmere.host.json"))
            << place.folder;
    }
}

}  // namespace
