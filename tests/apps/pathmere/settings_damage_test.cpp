// A damaged settings file is seen and never silently replaced: check names
// it (status 4), the module's error log says so once, a change of a setting keeps the
// damaged bytes in a copy before the file is written anew, and repair mends
// it so that check finds everything sound again.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

#include "apps/pathmere/cli_sandbox.h"

namespace fs = std::filesystem;

namespace {

struct SettingsCase {
    const char* what;
    std::function<std::string(std::string)> damage;
};

const SettingsCase kCases[] = {
    {"a letter of a value's name flipped",
     [](std::string t) {
         t[t.find("SearchTerms") + 3] = '#';
         return t;
     }},
    {"the type of a value flipped",
     [](std::string t) {
         t[t.find("dword") + 1] = 'v';
         return t;
     }},
    {"cut inside a line", [](std::string t) { return t.substr(0, t.size() - 3); }},
    {"a run zeroed",
     [](std::string t) {
         const size_t from = t.find("PageExpirySeconds");
         for (size_t i = from; i < t.size() && i < from + 64; i += 2) t[i] = 0;
         return t;
     }},
    {"the title line flipped",
     [](std::string t) {
         t[3] ^= 0x04;
         return t;
     }},
    // Still in the writer's own form: only the checksum sees it.
    {"a digit of a setting changed",
     [](std::string t) {
         const size_t at = t.find("PageExpirySeconds=dword:2592000\n");
         t[at + std::strlen("PageExpirySeconds=dword:259200")] = '7';
         return t;
     }},
};

TEST(CliSettingsDamage, IsSeenKeptAndMended) {
    for (const SettingsCase& c : kCases) {
        SCOPED_TRACE(c.what);
        CliSandbox box;
        ASSERT_EQ(box.Run({"settings", "set", "--cache-days", "30", "--cache-terms", "7"}).status,
                  0);
        const std::string file = box.ConfigFolder() + "/pathmere/HKEY_CURRENT_USER.reg";
        const std::string sound = CliSandbox::ReadAll(file);
        ASSERT_NE(sound.find("SearchTerms=dword:7"), std::string::npos) << sound;
        ASSERT_EQ(box.Run({"check"}).status, 0);

        const std::string damaged = c.damage(sound);
        std::ofstream(file, std::ios::binary | std::ios::trunc) << damaged;
        const CliRun check = box.Run({"check"});
        EXPECT_EQ(check.status, 4) << check.out << check.err;
        EXPECT_NE(check.out.find(file + ": "), std::string::npos) << check.out;
        EXPECT_EQ(CliSandbox::ReadAll(file), damaged) << "check changed the file";

        // Told once among the errors the module logged, and a change keeps
        // the damaged bytes.
        const CliRun status = box.Run({"status"});
        EXPECT_EQ(CliSandbox::CountOf(status.out, "is damaged"), 1u) << status.out;
        const CliRun set = box.Run({"settings", "set", "--cache-terms", "9"});
        EXPECT_EQ(set.status, 0) << set.err;
        EXPECT_EQ(CliSandbox::ReadAll(file + ".damaged"), damaged);
        EXPECT_NE(CliSandbox::ReadAll(file).find("SearchTerms=dword:9"), std::string::npos);
    }
}

TEST(CliSettingsDamage, RepairMendsTheFile) {
    for (const SettingsCase& c : kCases) {
        SCOPED_TRACE(c.what);
        CliSandbox box;
        ASSERT_EQ(box.Run({"settings", "set", "--cache-days", "30"}).status, 0);
        const std::string file = box.ConfigFolder() + "/pathmere/HKEY_CURRENT_USER.reg";
        const std::string damaged = c.damage(CliSandbox::ReadAll(file));
        std::ofstream(file, std::ios::binary | std::ios::trunc) << damaged;

        const CliRun repair = box.Run({"repair", "--yes"});
        EXPECT_EQ(repair.status, 0) << repair.out << repair.err;
        EXPECT_NE(repair.out.find("settings file " + file), std::string::npos) << repair.out;
        EXPECT_EQ(CliSandbox::ReadAll(file + ".damaged"), damaged);
        const CliRun after = box.Run({"check"});
        EXPECT_EQ(after.status, 0) << after.out << after.err;
    }
}

// A settings file written before files had a checksum line is read and
// trusted as before; the next change adds the line, and keeps no copy.
TEST(CliSettingsDamage, FileWithoutChecksumLineIsTrusted) {
    CliSandbox box;
    ASSERT_EQ(box.Run({"settings", "set", "--cache-days", "30", "--cache-terms", "7"}).status, 0);
    const std::string file = box.ConfigFolder() + "/pathmere/HKEY_CURRENT_USER.reg";
    std::string text = CliSandbox::ReadAll(file);
    const size_t second = text.find('\n') + 1;
    ASSERT_EQ(text.compare(second, 11, "# checksum "), 0) << text;
    text.erase(second, text.find('\n', second) + 1 - second);
    std::ofstream(file, std::ios::binary | std::ios::trunc) << text;

    const CliRun check = box.Run({"check"});
    EXPECT_EQ(check.status, 0) << check.out << check.err;
    EXPECT_EQ(CliSandbox::CountOf(box.Run({"status"}).out, "is damaged"), 0u);
    EXPECT_NE(box.Run({"settings", "show"}).out.find("cache terms:  7\n"), std::string::npos);
    ASSERT_EQ(box.Run({"settings", "set", "--cache-terms", "9"}).status, 0);
    EXPECT_FALSE(fs::exists(file + ".damaged"));
    EXPECT_NE(CliSandbox::ReadAll(file).find("\n# checksum "), std::string::npos);
    EXPECT_EQ(box.Run({"check"}).status, 0);
}

}  // namespace
