// Tests of Pathmere's registry: typed values, keys, the hive text files, and
// several writers in real processes.
#include "platform/registry.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "platform/child_process.h"
#include "support/registry_sandbox.h"

namespace {

// Nested key path used by several tests; each backslash separates one key level.
constexpr const char* kKeyPath = "Software\\Veltrane\\Pathmere\\Settings";

// Reads a hive file as bytes for exact text checks.
std::string ReadText(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// Creates any missing parent folders first, so a hive can be planted in a sandbox that holds no
// files yet, then overwrites the file.
void WriteText(const std::string& path, const std::string& text) {
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << text;
}

// The value's type and bytes, or the status when it cannot be read.
struct ReadBack {
    RegStatus status;
    uint32_t type = 0;
    std::string bytes;
};

// Asks twice: first with no buffer to learn the size, then with a buffer of exactly that size. The
// second resize trims to the size the second call reports. A failing first call returns the status
// with empty bytes.
ReadBack Query(const RegKey& key, const char* name) {
    ReadBack result;
    uint32_t size = 0;
    result.status = RegQueryValue(key, name, &result.type, nullptr, &size);
    if (result.status != kRegSuccess) return result;
    result.bytes.resize(size);
    result.status = RegQueryValue(key, name, &result.type, result.bytes.data(), &size);
    result.bytes.resize(size);
    return result;
}

// Records a test failure when enumeration does not succeed, but still returns whatever names were
// gathered.
std::vector<std::string> Subkeys(const RegKey& key) {
    std::vector<std::string> names;
    EXPECT_EQ(RegEnumSubkeys(key, &names), kRegSuccess);
    return names;
}

class RegistryTest : public ::testing::Test {
  protected:
    // Creates the key under HKEY_CURRENT_USER. A failure is recorded without stopping the test,
    // and the key is returned either way.
    RegKey CreateKey(const char* path) {
        RegKey key;
        EXPECT_EQ(RegCreateKey(HKEY_CURRENT_USER, path, &key), kRegSuccess);
        return key;
    }
    // For the fixture's lifetime, RegistryFolder() returns this sandbox's folder, as a later test
    // checks, so hive files land there.
    RegistrySandbox m_sandbox;
};

TEST_F(RegistryTest, ValuesOfEachTypeReadBackByteForByte) {
    // All 256 byte values, to show binary values keep zero and high bytes alike.
    std::string allBytes;
    for (int i = 0; i < 256; ++i) allBytes.push_back(static_cast<char>(i));
    struct Case {
        const char* name;
        uint32_t type;
        std::string bytes;
    };
    // Strings are stored exactly as given, whether or not they end in a zero or hold one inside.
    // The cases also cover a DWORD of only two bytes, a type given only as a number, the empty
    // name, and a name full of the hive format's own characters.
    const Case cases[] = {
        {"Number", REG_DWORD, std::string("\x00\x8d\x27\x00", 4)},
        {"AllOnes", REG_DWORD, std::string(4, '\xff')},
        {"Text", REG_SZ, std::string("Pathmere?\0", 10)},
        {"Tricky text", REG_SZ, std::string("a=b\nc\r\n%41 [x] \xe9\xff\x01\0", 20)},
        {"Empty text", REG_SZ, std::string(1, '\0')},
        {"Text without zero", REG_SZ, "abcd"},
        {"Text with zero inside", REG_SZ, std::string("ab\0cd\0", 6)},
        {"Every byte", REG_BINARY, allBytes},
        {"No bytes", REG_BINARY, ""},
        {"Short number", REG_DWORD, "\x01\x02"},
        {"Other type", 7, std::string("one\0two\0\0", 9)},
        {"", REG_SZ, std::string("the default\0", 12)},
        {"=@[#;%\\\n\xe9", REG_BINARY, "\x05"},
    };
    RegKey key = CreateKey(kKeyPath);
    for (const Case& c : cases)
        ASSERT_EQ(
            RegSetValue(key, c.name, c.type, c.bytes.data(), static_cast<uint32_t>(c.bytes.size())),
            kRegSuccess)
            << c.name;
    for (const Case& c : cases) {
        ReadBack back = Query(key, c.name);
        EXPECT_EQ(back.status, kRegSuccess) << c.name;
        EXPECT_EQ(back.type, c.type) << c.name;
        EXPECT_EQ(back.bytes, c.bytes) << c.name;
    }
    std::vector<RegistryValue> values;
    // Enumeration returns values in the order they were first set.
    ASSERT_EQ(RegEnumValues(key, &values), kRegSuccess);
    ASSERT_EQ(values.size(), std::size(cases));
    for (size_t i = 0; i < values.size(); ++i) EXPECT_EQ(values[i].name, cases[i].name);
}

TEST_F(RegistryTest, NullNameIsTheDefaultValueAndSettingReplaces) {
    RegKey key = CreateKey("Pathmere.Trove");
    // A null name and an empty name both address the default value, so the second call replaces
    // the first.
    ASSERT_EQ(RegSetString(key, nullptr, "first"), kRegSuccess);
    ASSERT_EQ(RegSetString(key, "", "second"), kRegSuccess);
    // Value names ignore case, so N replaces the value of n.
    ASSERT_EQ(RegSetDword(key, "n", 1), kRegSuccess);
    ASSERT_EQ(RegSetDword(key, "N", 2), kRegSuccess);
    EXPECT_EQ(Query(key, nullptr).bytes, std::string("second\0", 7));
    ReadBack n = Query(key, "n");
    EXPECT_EQ(n.bytes, std::string("\x02\0\0\0", 4));
    std::vector<RegistryValue> values;
    ASSERT_EQ(RegEnumValues(key, &values), kRegSuccess);
    // Two values remain: the default one first, then n.
    ASSERT_EQ(values.size(), 2u);
    EXPECT_EQ(values[1].name, "n");  // the first spelling is kept
}

TEST_F(RegistryTest, QueryRefusesAValueLongerThanTheRoomGiven) {
    RegKey key = CreateKey(kKeyPath);
    ASSERT_EQ(RegSetString(key, "SearchTerms", "1234567"), kRegSuccess);  // 8 bytes with the zero
    char buffer[8];
    std::memset(buffer, '#', sizeof buffer);
    // Room 4 is too small: the call returns kRegMoreData, sets size to the 8 bytes needed and
    // leaves the buffer untouched.
    uint32_t type = 0, size = 4;
    EXPECT_EQ(RegQueryValue(key, "SearchTerms", &type, buffer, &size), kRegMoreData);
    EXPECT_EQ(size, 8u);
    EXPECT_EQ(std::string(buffer, 8), std::string(8, '#'));
    // One byte short still fails; a value is never cut to fit.
    size = 7;
    EXPECT_EQ(RegQueryValue(key, "SearchTerms", &type, buffer, &size), kRegMoreData);
    size = 8;
    EXPECT_EQ(RegQueryValue(key, "SearchTerms", &type, buffer, &size), kRegSuccess);
    EXPECT_EQ(type, REG_SZ);
    EXPECT_EQ(std::string(buffer, 8), std::string("1234567\0", 8));
    // A larger room succeeds and size is lowered to the 8 bytes written. The type pointer may be
    // null when the type is not wanted.
    size = 100;
    EXPECT_EQ(RegQueryValue(key, "SearchTerms", nullptr, buffer, &size), kRegSuccess);
    EXPECT_EQ(size, 8u);
    // A missing value gives kRegNotFound even when only its size is asked for.
    size = 0;
    EXPECT_EQ(RegQueryValue(key, "Missing", &type, nullptr, &size), kRegNotFound);
}

TEST_F(RegistryTest, KeysNestAndOpenCaseInsensitivelyKeepingTheirCase) {
    RegKey opened;
    // Opening never creates: the key does not exist yet.
    EXPECT_EQ(RegOpenKey(HKEY_CURRENT_USER, kKeyPath, &opened), kRegNotFound);
    bool created = false;
    RegKey key;
    // The created flag tells a new key from an existing one. The second call, spelled in other
    // case, finds the same key and reports false.
    ASSERT_EQ(RegCreateKey(HKEY_CURRENT_USER, kKeyPath, &key, &created), kRegSuccess);
    EXPECT_TRUE(created);
    ASSERT_EQ(
        RegCreateKey(HKEY_CURRENT_USER, "SOFTWARE\\veltrane\\pathmere\\settings", &key, &created),
        kRegSuccess);
    EXPECT_FALSE(created);
    ASSERT_EQ(RegSetDword(key, "SearchTerms", 100), kRegSuccess);

    // Subkey names come back as first created, whatever case was used to open them.
    ASSERT_EQ(RegOpenKey(HKEY_CURRENT_USER, "software\\VELTRANE", &opened), kRegSuccess);
    EXPECT_EQ(Subkeys(opened), std::vector<std::string>{"Pathmere"});
    RegKey child;
    // A path may be relative to an already opened key.
    ASSERT_EQ(RegOpenKey(opened, "PATHMERE\\Settings", &child), kRegSuccess);
    EXPECT_EQ(Query(child, "searchterms").status, kRegSuccess);
    EXPECT_EQ(Subkeys(HKEY_CURRENT_USER), std::vector<std::string>{"Software"});

    // Hives are separate files.
    EXPECT_EQ(RegOpenKey(HKEY_LOCAL_MACHINE, "Software", &opened), kRegNotFound);
    EXPECT_EQ(RegOpenKey(HKEY_CLASSES_ROOT, "Software", &opened), kRegNotFound);
}

TEST_F(RegistryTest, HiveFileIsReadableText) {
    RegKey key = CreateKey(kKeyPath);
    ASSERT_EQ(RegSetDword(key, "PageExpirySeconds", 2592000), kRegSuccess);
    ASSERT_EQ(RegSetString(key, nullptr, "Pathmere? 100%"), kRegSuccess);
    const unsigned char two[] = {1, 0xAB};
    ASSERT_EQ(RegSetValue(key, "Bin", REG_BINARY, two, 2), kRegSuccess);
    // One section line per key, then one line per value in setting order. A DWORD is written in
    // decimal and the default value as '@'. A '%' in text is escaped as %25 and the trailing zero
    // is left out. Binary is lowercase hex pairs separated by commas.
    std::string text = ReadText(m_sandbox.HiveFile("HKEY_CURRENT_USER.reg"));
    EXPECT_NE(text.find("\n[Software\\Veltrane\\Pathmere\\Settings]\n"
                        "PageExpirySeconds=dword:2592000\n"
                        "@=sz:Pathmere? 100%25\n"
                        "Bin=hex:01,ab\n"),
              std::string::npos)
        << text;
}

TEST_F(RegistryTest, DeleteValueKeyAndTree) {
    // Three keys under CLSID: {A} with the subkeys InprocServer32 and Programmable, and {B}.
    RegKey key = CreateKey("CLSID\\{A}\\InprocServer32");
    CreateKey("CLSID\\{A}\\Programmable");
    CreateKey("CLSID\\{B}");
    ASSERT_EQ(RegSetString(key, "ThreadingModel", "Both"), kRegSuccess);

    // Value names match without case when deleting, and a second delete finds nothing.
    EXPECT_EQ(RegDeleteValue(key, "threadingmodel"), kRegSuccess);
    EXPECT_EQ(RegDeleteValue(key, "ThreadingModel"), kRegNotFound);

    // Only a key with nothing left in it is deleted.
    ASSERT_EQ(RegSetString(key, nullptr, "/lib/libpathmere.so"), kRegSuccess);
    // The key still holds its default value, and {A} still holds subkeys, so neither can go.
    EXPECT_EQ(RegDeleteKey(HKEY_CURRENT_USER, "CLSID\\{A}\\InprocServer32"), kRegKeyNotEmpty);
    EXPECT_EQ(RegDeleteKey(HKEY_CURRENT_USER, "CLSID\\{A}"), kRegKeyNotEmpty);
    EXPECT_EQ(RegDeleteValue(key, nullptr), kRegSuccess);
    EXPECT_EQ(RegDeleteKey(HKEY_CURRENT_USER, "CLSID\\{A}\\InprocServer32"), kRegSuccess);
    EXPECT_EQ(RegDeleteKey(HKEY_CURRENT_USER, "CLSID\\{A}\\InprocServer32"), kRegNotFound);
    // An empty subkey path is refused with kRegInvalidParameter.
    EXPECT_EQ(RegDeleteKey(HKEY_CURRENT_USER, ""), kRegInvalidParameter);

    // A tree goes with everything in it; its siblings and parent stay.
    CreateKey("CLSID\\{A}\\ProgID\\Deep\\Deeper");
    // Tree deletion matches the path without case and removes {A} with everything below it.
    EXPECT_EQ(RegDeleteTree(HKEY_CURRENT_USER, "clsid\\{a}"), kRegSuccess);
    // RegKey can wrap a root handle such as HKEY_CURRENT_USER directly.
    EXPECT_EQ(Subkeys(RegKey(HKEY_CURRENT_USER)), std::vector<std::string>{"CLSID"});
    RegKey clsid;
    ASSERT_EQ(RegOpenKey(HKEY_CURRENT_USER, "CLSID", &clsid), kRegSuccess);
    EXPECT_EQ(Subkeys(clsid), std::vector<std::string>{"{B}"});
    EXPECT_EQ(RegDeleteTree(HKEY_CURRENT_USER, "CLSID\\{A}"), kRegNotFound);

    // Without a subkey, the tree below the key goes and the key stays.
    ASSERT_EQ(RegSetDword(clsid, "x", 1), kRegSuccess);
    // The key's own values go as well, as x shows.
    EXPECT_EQ(RegDeleteTree(clsid, nullptr), kRegSuccess);
    EXPECT_TRUE(Subkeys(clsid).empty());
    EXPECT_EQ(Query(clsid, "x").status, kRegNotFound);
}

TEST_F(RegistryTest, KeyDeletedAfterOpeningIsNotRecreated) {
    // The handle outlives its key. After the tree is deleted, writes and reads through it fail
    // with kRegKeyDeleted.
    RegKey key = CreateKey("Pathmere.Kiv\\CLSID");
    ASSERT_EQ(RegDeleteTree(HKEY_CURRENT_USER, "Pathmere.Kiv"), kRegSuccess);
    EXPECT_EQ(RegSetString(key, nullptr, "x"), kRegKeyDeleted);
    EXPECT_EQ(Query(key, nullptr).status, kRegKeyDeleted);
    // Nothing came back under the root: the write did not recreate the deleted path.
    EXPECT_TRUE(Subkeys(HKEY_CURRENT_USER).empty());
}

TEST_F(RegistryTest, HandEditedLinesThatCannotBeUnderstoodAreSkipped) {
    WriteText(m_sandbox.HiveFile("HKEY_CURRENT_USER.reg"),
              "# edited by hand\r\n"
              "Top=dword:7\r\n"
              "[Software\\Veltrane\\Pathmere\\Settings]\r\n"
              "StatusReport=dword:18\r\n"
              "SearchTerms=dword:100\r\n"
              "SearchTerms=dword:0x20\r\n"
              "PageExpirySeconds=dword:99999999999\r\n"
              "Bad escape=sz:%G1\r\n"
              "Unknown=qword:1\r\n"
              "No equals sign\r\n"
              "Odd hex=hex:1,2\r\n"
              "Text=sz:caf%E9 = nice\r\n"
              "[Broken\\\\Section]\r\n"
              "Lost=dword:1\r\n"
              "[Broken\r\n"
              "AlsoLost=dword:1\r\n"
              "[Software\\Other]\r\n"
              "Kept=hex(0x2):41,00\r\n");
    RegKey key;
    // Only lines that are fully understood survive. Dropped lines include an out-of-range DWORD, a
    // bad %-escape, an unknown type, a line without '=', hex with single digits, and every value
    // under a header that has an empty key name or no closing bracket.
    ASSERT_EQ(RegOpenKey(HKEY_CURRENT_USER, kKeyPath, &key), kRegSuccess);
    std::vector<RegistryValue> values;
    ASSERT_EQ(RegEnumValues(key, &values), kRegSuccess);
    std::vector<std::string> names;
    for (const RegistryValue& v : values) names.push_back(v.name);
    EXPECT_EQ(names, (std::vector<std::string>{"StatusReport", "SearchTerms", "Text"}));
    // dword also accepts 0x-prefixed hex, so the second SearchTerms line is understood and
    // replaces the first.
    EXPECT_EQ(Query(key, "SearchTerms").bytes, std::string("\x20\0\0\0", 4));  // last one wins
    // %E9 becomes the single byte 0xE9, and the '=' after the first belongs to the value. The
    // stored string gets its terminating zero back.
    EXPECT_EQ(Query(key, "Text").bytes, std::string("caf\xe9 = nice\0", 12));
    // Top, written before any section header, is a value of the hive root itself.
    EXPECT_EQ(Query(HKEY_CURRENT_USER, "Top").bytes, std::string("\x07\0\0\0", 4));
    // The malformed headers created no keys, so only Software is under the root.
    EXPECT_EQ(Subkeys(HKEY_CURRENT_USER), std::vector<std::string>{"Software"});
    RegKey other;
    ASSERT_EQ(RegOpenKey(HKEY_CURRENT_USER, "Software\\Other", &other), kRegSuccess);
    ReadBack kept = Query(other, "Kept");
    // hex(0x2) gives type 2 with the listed bytes.
    EXPECT_EQ(kept.type, 2u);
    EXPECT_EQ(kept.bytes, std::string("A\0", 2));

    // A write keeps what was understood and drops the rest.
    ASSERT_EQ(RegSetDword(key, "New", 1), kRegSuccess);
    // StatusReport was dword:18 in decimal, which is 0x12, and it survives the rewrite.
    EXPECT_EQ(Query(key, "StatusReport").bytes, std::string("\x12\0\0\0", 4));
    EXPECT_EQ(Query(HKEY_CURRENT_USER, "Top").status, kRegSuccess);
}

TEST_F(RegistryTest, RandomBytesAndCutFilesNeverCrashAReader) {
    const std::string file = m_sandbox.HiveFile("HKEY_CLASSES_ROOT.reg");
    std::mt19937 random(20240611);
    // Each round overwrites the whole classes-root hive with up to 3999 bytes. Enumerating,
    // opening each listed name and a later write must all still succeed.
    for (int round = 0; round < 200; ++round) {
        std::string junk(random() % 4000, '\0');
        for (char& c : junk) {
            // Mostly the format's own characters, so that lines get far into parsing.
            static const char kAlphabet[] = "[]\\=%@:#;\n\rdwordszhex(),0123456789abcdefAF";
            c = (random() % 4 == 0) ? static_cast<char>(random())
                                    : kAlphabet[random() % (sizeof kAlphabet - 1)];
        }
        WriteText(file, junk);
        std::vector<std::string> names;
        EXPECT_EQ(RegEnumSubkeys(HKEY_CLASSES_ROOT, &names), kRegSuccess);
        RegKey key;
        // The open results are ignored; only that the calls return matters.
        for (const std::string& name : names) RegOpenKey(HKEY_CLASSES_ROOT, name.c_str(), &key);
        EXPECT_EQ(RegSetDword(HKEY_CLASSES_ROOT, "after", 5), kRegSuccess);
        EXPECT_EQ(Query(HKEY_CLASSES_ROOT, "after").bytes, std::string("\x05\0\0\0", 4));
    }

    // A file cut anywhere: every line that was whole before the cut is read.
    std::filesystem::remove(file);
    RegKey key;
    // Five string values holding a newline, stored as %0A in the file, give five lines that are
    // easy to find.
    ASSERT_EQ(RegCreateKey(HKEY_CLASSES_ROOT, "CLSID\\{X}", &key), kRegSuccess);
    for (int i = 0; i < 5; ++i) {
        std::string name = "v" + std::to_string(i);
        ASSERT_EQ(RegSetString(key, name.c_str(), "some\ntext"), kRegSuccess);
    }
    const std::string whole = ReadText(file);
    // Every prefix length is tried, from the empty file to the whole one.
    for (size_t cut = 0; cut <= whole.size(); ++cut) {
        WriteText(file, whole.substr(0, cut));
        RegKey opened;
        RegStatus status = RegOpenKey(HKEY_CLASSES_ROOT, "CLSID\\{X}", &opened);
        for (int i = 0; i < 5; ++i) {
            // The value's line with its leading newline. Any line that ends at or before the cut
            // must be readable, so a cut never loses an earlier whole line.
            std::string line = "\nv" + std::to_string(i) + "=sz:some%0Atext\n";
            size_t at = whole.find(line);
            ASSERT_NE(at, std::string::npos);
            // Lines past the cut may or may not be read, so they are not checked.
            if (at + line.size() > cut) continue;
            ASSERT_EQ(status, kRegSuccess) << cut;
            // substr(1, 2) takes the value name, such as v3, out of the line.
            EXPECT_EQ(Query(opened, line.substr(1, 2).c_str()).bytes,
                      std::string("some\ntext\0", 10))
                << cut;
        }
    }
}

// A changed digit leaves a line in the writer's own form: only the checksum
// line sees it. A file without that line (written before hives had one, or
// edited by hand and the line taken out) is judged as before.
TEST_F(RegistryTest, ChecksumCatchesWhatTheWritersFormCannotAndOlderFilesStayTrusted) {
    RegKey key = CreateKey(kKeyPath);
    ASSERT_EQ(RegSetDword(key, "PageExpirySeconds", 2592000), kRegSuccess);
    ASSERT_EQ(RegSetDword(key, "SearchTerms", 100), kRegSuccess);
    const std::string file = m_sandbox.HiveFile("HKEY_CURRENT_USER.reg");
    const std::string written = ReadText(file);
    const size_t second = written.find('\n') + 1;
    // The CRC-32 of zip and PNG (zlib.crc32 of the lines after it gives the same).
    ASSERT_EQ(written.compare(second, 20, "# checksum 5d219492 "), 0) << written;
    const std::string older =
        written.substr(0, second) + written.substr(written.find('\n', second) + 1);
    // Replaces the first occurrence of from, recording a failure if it is absent.
    const auto changed = [](std::string text, const char* from, const char* to) {
        const size_t at = text.find(from);
        EXPECT_NE(at, std::string::npos) << from;
        return text.replace(at, std::strlen(from), to);
    };
    const std::string checksum = "its checksum does not match the lines after it";
    const struct {
        const char* what;
        std::string text;
        std::string fault;
    } cases[] = {
        {"as written", written, ""},
        {"without its checksum line", older, ""},
        {"a digit of a value changed", changed(written, "dword:100", "dword:160"), checksum},
        {"a digit of the checksum changed",
         written.substr(0, second + 11) + (written[second + 11] == '0' ? "1" : "0") +
             written.substr(second + 12),
         checksum},
        {"a line added by hand",
         changed(written, "SearchTerms", "StatusReport=dword:18\nSearchTerms"), checksum},
        {"cut after a whole line", written.substr(0, written.rfind('\n', written.size() - 2) + 1),
         checksum},
        {"the checksum line's words changed", changed(written, " of the lines", " of the lanes"),
         "line 2 is not as written"},
        {"the title changed", changed(written, "hive", "hove"), "line 1 is not as written"},
        {"without its checksum line, a line added by hand",
         changed(older, "SearchTerms", "StatusReport=dword:18\nSearchTerms"), ""},
        {"without its checksum line, a value not in the writer's form",
         changed(older, "dword:100", "dword:0x64"), "line 7 is not as written"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        WriteText(file, c.text);
        std::string path;
        // The second argument also receives the path of the hive file that was judged.
        EXPECT_EQ(RegHiveFault(HKEY_CURRENT_USER, &path), c.fault) << c.text;
        EXPECT_EQ(path, file);
    }

    // A change keeps a copy of a file whose checksum fails, and none of an
    // older file without one; either way the file gets its checksum line.
    std::filesystem::remove(file + ".damaged");
    WriteText(file, older);
    // A write to a file without a checksum line saves no copy, and the file then passes with a
    // checksum line added.
    ASSERT_EQ(RegSetDword(key, "SearchTerms", 101), kRegSuccess);
    EXPECT_FALSE(std::filesystem::exists(file + ".damaged"));
    EXPECT_EQ(RegHiveFault(HKEY_CURRENT_USER), "");
    EXPECT_NE(ReadText(file).find("\n# checksum "), std::string::npos);
    // A value changed by hand breaks the checksum. The next write saves that text byte for byte as
    // .damaged, then writes a fresh file that passes.
    const std::string damaged = changed(ReadText(file), "dword:101", "dword:161");
    WriteText(file, damaged);
    ASSERT_EQ(RegSetDword(key, "PageExpirySeconds", 86400), kRegSuccess);
    EXPECT_EQ(ReadText(file + ".damaged"), damaged);
    EXPECT_EQ(RegHiveFault(HKEY_CURRENT_USER), "");
}

TEST_F(RegistryTest, UnreadableHiveIsNeitherReadNorReplaced) {
    // A folder where the hive file should be: it exists but cannot be read.
    std::filesystem::create_directories(m_sandbox.HiveFile("HKEY_LOCAL_MACHINE.reg"));
    RegKey key;
    // Open and create both report kRegReadFault, and create leaves the folder in place instead of
    // writing a new file there.
    EXPECT_EQ(RegOpenKey(HKEY_LOCAL_MACHINE, "Software", &key), kRegReadFault);
    EXPECT_EQ(RegCreateKey(HKEY_LOCAL_MACHINE, "Software", &key), kRegReadFault);
    EXPECT_TRUE(std::filesystem::is_directory(m_sandbox.HiveFile("HKEY_LOCAL_MACHINE.reg")));
    // Other hives are unaffected.
    EXPECT_EQ(RegCreateKey(HKEY_CURRENT_USER, "Software", &key), kRegSuccess);
}

TEST_F(RegistryTest, FolderComesFromTheEnvironmentAtEachCall) {
    // RegistryFolder follows the innermost sandbox while it exists, and new hive files go only
    // there.
    EXPECT_EQ(RegistryFolder(), m_sandbox.Folder());
    RegistrySandbox inner;
    EXPECT_EQ(RegistryFolder(), inner.Folder());
    RegKey key;
    ASSERT_EQ(RegCreateKey(HKEY_CURRENT_USER, "OnlyInner", &key), kRegSuccess);
    EXPECT_TRUE(std::filesystem::exists(inner.HiveFile("HKEY_CURRENT_USER.reg")));
    EXPECT_FALSE(std::filesystem::exists(m_sandbox.HiveFile("HKEY_CURRENT_USER.reg")));

    // A relative XDG_CONFIG_HOME is not used: the home folder's .config is.
    TempDir home;
    // HOME is saved so it can be put back after the check.
    std::string oldHome = std::getenv("HOME") ? std::getenv("HOME") : "";
    setenv("HOME", home.path().c_str(), 1);
    setenv("XDG_CONFIG_HOME", "relative/config", 1);
    // The relative value is ignored in favour of the pathmere folder under HOME's .config.
    EXPECT_EQ(RegistryFolder(), home.path() + "/.config/pathmere");
    setenv("HOME", oldHome.c_str(), 1);
}

// Several processes write at the same time: each change is made on the
// latest file under the hive lock, so none is lost.
TEST_F(RegistryTest, TwoProcessesWritingAtOnceLoseNothing) {
    // Each child writes 200 distinct names with the value child*1000+i; for example p1_7 holds
    // 1007. Every value thus shows which writer and step made it.
    constexpr int kValuesEach = 200;
    RegKey key = CreateKey("Software\\Shared");
    std::vector<int> children;
    for (int child = 0; child < 2; ++child) {
        // The lambda returns 1 when any write failed, and the parent expects 0 back from each
        // child.
        children.push_back(platform::StartChildProcess([&key, child] {
            int failures = 0;
            for (int i = 0; i < kValuesEach; ++i) {
                std::string name = "p" + std::to_string(child) + "_" + std::to_string(i);
                if (RegSetDword(key, name.c_str(), static_cast<uint32_t>(child * 1000 + i)) !=
                    kRegSuccess)
                    ++failures;
            }
            return failures > 0 ? 1 : 0;
        }));
        ASSERT_GT(children.back(), 0);
    }
    for (int pid : children) EXPECT_EQ(platform::WaitChildProcess(pid), 0);

    std::vector<RegistryValue> values;
    ASSERT_EQ(RegEnumValues(key, &values), kRegSuccess);
    // 400 values in all, so neither writer's changes were lost to the other's.
    EXPECT_EQ(values.size(), 2u * kValuesEach);
    for (int child = 0; child < 2; ++child) {
        for (int i = 0; i < kValuesEach; ++i) {
            std::string name = "p" + std::to_string(child) + "_" + std::to_string(i);
            uint32_t number = 0, size = 4;
            // Size 4 fits a DWORD read straight into number.
            ASSERT_EQ(RegQueryValue(key, name.c_str(), nullptr, &number, &size), kRegSuccess)
                << name;
            EXPECT_EQ(number, static_cast<uint32_t>(child * 1000 + i));
        }
    }
}

// While another process rewrites the hive again and again, a reader always
// finds a whole file holding the value written before.
TEST_F(RegistryTest, ReaderNeverSeesHalfAFile) {
    RegKey key = CreateKey(kKeyPath);
    ASSERT_EQ(RegSetDword(key, "SearchTerms", 100), kRegSuccess);
    // The writer adds 300 strings of 500 bytes to the same key, so each rewrite replaces an ever
    // larger file.
    int writer = platform::StartChildProcess([&key] {
        std::string padding(500, 'x');
        for (int i = 0; i < 300; ++i) {
            std::string name = "filler" + std::to_string(i);
            if (RegSetString(key, name.c_str(), padding.c_str()) != kRegSuccess) return 1;
        }
        return 0;
    });
    ASSERT_GT(writer, 0);
    int missing = 0;
    // Any read that fails or gives a value other than 100 counts as missing; the count must stay
    // zero.
    for (int i = 0; i < 1000; ++i) {
        uint32_t number = 0, size = 4;
        if (RegQueryValue(key, "SearchTerms", nullptr, &number, &size) != kRegSuccess ||
            number != 100)
            ++missing;
    }
    EXPECT_EQ(platform::WaitChildProcess(writer), 0);
    EXPECT_EQ(missing, 0);
}

}  // namespace
