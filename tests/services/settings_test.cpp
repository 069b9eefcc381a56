// Tests of LoadSettings/SaveSettings against real registry hive files.
#include "services/settings.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/registry.h"
#include "support/registry_sandbox.h"

namespace {

// Each test runs between two resets of the global g_settings to a default-constructed Settings, so
// a value one test sets never reaches the next; m_sandbox gives the folder and the
// HKEY_CURRENT_USER.reg hive file that the tests read and write.
class SettingsTest : public ::testing::Test {
  protected:
    void SetUp() override { g_settings = Settings(); }
    void TearDown() override { g_settings = Settings(); }

    // Opens the settings key, creating it if it is absent; it uses EXPECT_EQ because gtest's
    // ASSERT macros cannot be used in a function that returns a value.
    RegKey SettingsKey() {
        RegKey key;
        EXPECT_EQ(RegCreateKey(HKEY_CURRENT_USER, kSettingsKeyPath, &key), kRegSuccess);
        return key;
    }

    RegistrySandbox m_sandbox;
};

// With no settings key, the defaults show through: 15552000 seconds, which is 15552000 / 86400 =
// 180 days, 100 search terms and a status report of 1.
TEST_F(SettingsTest, WithoutTheKeyEveryFieldKeepsItsValue) {
    LoadSettings();
    EXPECT_EQ(g_settings.PageExpirySeconds, 15552000);
    EXPECT_EQ(g_settings.PageExpirySeconds / 86400, 180);
    EXPECT_EQ(g_settings.SearchTerms, 100);
    EXPECT_EQ(g_settings.StatusReport, 1);

    // A value changed in memory survives a second load, so a missing key leaves fields alone
    // rather than putting the defaults back.
    g_settings.SearchTerms = 7;
    LoadSettings();
    EXPECT_EQ(g_settings.SearchTerms, 7);
    // Loading writes nothing: a new user has no settings file at all.
    EXPECT_FALSE(std::filesystem::exists(m_sandbox.HiveFile("HKEY_CURRENT_USER.reg")));
}

// StatusReport is set to 3 and then saved, yet only the two cache values appear in the key, in the
// order checked below.
TEST_F(SettingsTest, SavingWritesBothCacheValuesButNeverStatusReport) {
    // 30 days is 30 * 86400 = 2592000 seconds.
    g_settings.PageExpirySeconds = 30 * 86400;
    g_settings.StatusReport = 3;
    SaveSettings();

    RegKey key;
    ASSERT_EQ(RegOpenKey(HKEY_CURRENT_USER, "Software\\Veltrane\\Pathmere\\Settings", &key),
              kRegSuccess);
    std::vector<RegistryValue> values;
    ASSERT_EQ(RegEnumValues(key, &values), kRegSuccess);
    ASSERT_EQ(values.size(), 2u);
    EXPECT_EQ(values[0].name, "PageExpirySeconds");
    EXPECT_EQ(values[0].type, REG_DWORD);
    EXPECT_EQ(values[0].data, std::string("\x00\x8d\x27\x00", 4));  // 2592000
    // SearchTerms was never changed, so its default is what gets saved.
    EXPECT_EQ(values[1].name, "SearchTerms");
    EXPECT_EQ(values[1].type, REG_DWORD);
    EXPECT_EQ(values[1].data, std::string("\x64\0\0\0", 4));

    // The reset makes the checked values come from the key rather than from memory; StatusReport
    // reads back as its default of 1 because no value was saved for it.
    g_settings = Settings();
    LoadSettings();
    EXPECT_EQ(g_settings.PageExpirySeconds, 2592000);
    EXPECT_EQ(g_settings.PageExpirySeconds / 86400, 30);
    EXPECT_EQ(g_settings.StatusReport, 1);
}

// Zero and negative numbers make the round trip unchanged; no range is enforced on either side.
TEST_F(SettingsTest, NegativeNumbersAreStoredAndReadAsGiven) {
    g_settings.SearchTerms = -5;
    g_settings.PageExpirySeconds = 0;
    SaveSettings();
    g_settings = Settings();
    LoadSettings();
    EXPECT_EQ(g_settings.SearchTerms, -5);
    EXPECT_EQ(g_settings.PageExpirySeconds, 0);
}

TEST_F(SettingsTest, StatusReportEnteredByHandIsReadAndKeptBySaving) {
    std::filesystem::create_directories(m_sandbox.Folder());
    // The hive file is written by hand in its text form once its folder exists, because an
    // ofstream does not create folders.
    std::ofstream(m_sandbox.HiveFile("HKEY_CURRENT_USER.reg"))
        << "[Software\\Veltrane\\Pathmere\\Settings]\nStatusReport=dword:18\n";
    LoadSettings();
    EXPECT_EQ(g_settings.StatusReport, 18);
    EXPECT_EQ(g_settings.SearchTerms, 100);

    // After the in-memory StatusReport becomes 1 and is saved, the stored value still reads 18,
    // since saving leaves StatusReport untouched.
    g_settings.StatusReport = 1;
    SaveSettings();
    // size starts at 4, the byte count of the number buffer given to RegQueryValue.
    uint32_t number = 0, size = 4;
    ASSERT_EQ(RegQueryValue(SettingsKey(), "StatusReport", nullptr, &number, &size), kRegSuccess);
    EXPECT_EQ(number, 18u);
}

// The value's type is not looked at: any 4-byte value is a number, and a
// value of another length leaves the field as it was.
TEST_F(SettingsTest, OnlyFourByteValuesAreTakenWhateverTheirType) {
    // Each case stores raw bytes of some type under SearchTerms; the 4-byte cases read low byte
    // first, so "abc\0" gives 0x00636261 and four 0xff bytes give -1 as a signed value.
    struct Case {
        const char* what;
        uint32_t type;
        std::string bytes;
        int32_t expected;
    };
    const Case cases[] = {
        {"number text too long", REG_SZ, std::string("1000\0", 5), 100},
        {"4-byte text", REG_SZ, std::string("abc\0", 4), 0x00636261},
        {"4 binary bytes", REG_BINARY, std::string("\x2a\0\0\0", 4), 42},
        {"8 binary bytes", REG_BINARY, std::string(8, '\x01'), 100},
        {"2 binary bytes", REG_BINARY, std::string("\x2a\0", 2), 100},
        {"empty", REG_BINARY, "", 100},
        {"all ones", REG_DWORD, std::string(4, '\xff'), -1},
    };
    // Resetting each round makes a refused value show as the default of 100 rather than the
    // previous case's result; PageExpirySeconds stays at 15552000 throughout.
    for (const Case& c : cases) {
        g_settings = Settings();
        ASSERT_EQ(RegSetValue(SettingsKey(), "SearchTerms", c.type, c.bytes.data(),
                              static_cast<uint32_t>(c.bytes.size())),
                  kRegSuccess);
        LoadSettings();
        EXPECT_EQ(g_settings.SearchTerms, c.expected) << c.what;
        EXPECT_EQ(g_settings.PageExpirySeconds, 15552000) << c.what;
    }
}

}  // namespace
