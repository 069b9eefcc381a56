// Registering and unregistering through the module's exports: the registry
// entries of both classes, the type library and the toolbar, Kiv's component
// categories, and the native-messaging host manifests, written into a
// sandboxed registry and home folder.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "host/cathelp.h"
#include "host/extension_identity.h"
#include "host/module_test_support.h"
#include "host/native_messaging_manifest.h"
#include "platform/atomic_file.h"
#include "platform/com/guid_text.h"
#include "platform/registry.h"
#include "services/identifiers.h"

namespace {

namespace fs = std::filesystem;

// Registers and unregisters the module through its exports in forked children, against the
// sandboxed registry and home folder that LoadedModuleTest sets up. The hive dump turns each
// registry hive into a set of text lines so that whole hives can be compared before and after.
// ValueOf and KeyExists check single entries, and WriteForeignEntries plants other software's keys
// to show that unregistering removes only Pathmere's own. The later tests block folders with plain
// files to force failures, read the native-messaging manifest files, and check where manifest
// files go and how the manifest JSON escapes text.
std::string Lower(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

// Every key and value of a hive as lines "path" and "path|name=type:data",
// key paths in lower case (names compare without case).
void Dump(const RegKey& key, std::set<std::string>& lines) {
    // Each value becomes one line holding its key path in lower case, its name, its numeric type
    // and its raw data, so a change to any of these changes the set.
    std::vector<RegistryValue> values;
    if (RegEnumValues(key, &values) == kRegSuccess) {
        for (const RegistryValue& value : values) {
            lines.insert(Lower(key.path) + "|" + value.name + "=" + std::to_string(value.type) +
                         ":" + value.data);
        }
    }
    std::vector<std::string> subkeys;
    // A key whose subkeys cannot be listed ends the recursion, but its values were already
    // recorded.
    if (RegEnumSubkeys(key, &subkeys) != kRegSuccess) return;
    for (const std::string& name : subkeys) {
        RegKey subkey;
        // A subkey that cannot be opened is skipped together with everything below it, rather than
        // failing the dump.
        if (RegOpenKey(key, name.c_str(), &subkey) != kRegSuccess) continue;
        // Every key, even one with no values, adds its own path line, so empty keys that are left
        // behind or removed show up in comparisons. The root passed to DumpHive adds no line of
        // its own.
        lines.insert(Lower(subkey.path));
        Dump(subkey, lines);
    }
}

std::set<std::string> DumpHive(RegHive hive) {
    std::set<std::string> lines;
    Dump(RegKey(hive), lines);
    return lines;
}

// Registry strings read back with their terminating NUL, so the expected text must carry one, too.
// For example, Text("Both") is 5 bytes long.
std::string Text(const char* text) { return std::string(text) + '\0'; }

// The default value (or a named one) of a key, "" with "<missing>" when absent.
std::string ValueOf(RegHive hive, const std::string& path, const char* name = "") {
    RegKey key;
    // An absent key and an absent value give different markers, so a failed check shows which
    // level is missing.
    if (RegOpenKey(hive, path.c_str(), &key) != kRegSuccess) return "<missing key>";
    char data[1024] = {};
    uint32_t size = sizeof data;
    if (RegQueryValue(key, name, nullptr, data, &size) != kRegSuccess) return "<missing>";
    // The size now holds the number of bytes written, so a string keeps its NUL and an empty
    // binary value reads back as "".
    return std::string(data, size);
}

bool KeyExists(RegHive hive, const std::string& path) {
    RegKey key;
    return RegOpenKey(hive, path.c_str(), &key) == kRegSuccess;
}

// These are the GUIDs as they appear in registry key names, and every path below is built from
// them.
const std::string kTrove = GuidToRegistryText(CLSID_Trove);
const std::string kKiv = GuidToRegistryText(CLSID_Kiv);
const std::string kLibrary = GuidToRegistryText(LIBID_PATHMERELib);
const std::string kBrowserHelperObjects =
    "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Browser Helper Objects";
const std::string kToolbarKey = "Software\\Microsoft\\Internet Explorer\\Toolbar";
// This GUID names the entries that WriteForeignEntries writes on behalf of other software.
const GUID kForeign = {
    0x11111111, 0x2222, 0x3333, {0x44, 0x44, 0x55, 0x55, 0x55, 0x55, 0x55, 0x55}};

// Every registry change runs in a freshly loaded child, so each call starts with new module state.
class RegistrationTest : public LoadedModuleTest {
  protected:
    HRESULT Register() {
        HRESULT result = E_UNEXPECTED;
        // The child turns the export's HRESULT into exit code 0 or 1, so the exact failure code is
        // lost and the caller sees only S_OK or E_FAIL.
        RunInChild([&](ModuleExports& m) { return m.registerServer() == S_OK ? 0 : 1; }, &result);
        return result;
    }
    HRESULT Unregister() {
        HRESULT result = E_UNEXPECTED;
        RunInChild([&](ModuleExports& m) { return m.unregisterServer() == S_OK ? 0 : 1; }, &result);
        return result;
    }
    void RunInChild(const std::function<int(ModuleExports&)>& step, HRESULT* result) {
        *result = RunWithModule(step) == 0 ? S_OK : E_FAIL;
    }

    // What other software wrote where Pathmere registers: it must survive.
    void WriteForeignEntries() {
        // Each foreign entry sits where registration also writes: a class key, a browser helper
        // subkey, a value under the toolbar key, and a value inside Pathmere's own programmatic-id
        // key.
        const std::string foreign = GuidToRegistryText(kForeign);
        RegKey key;
        ASSERT_EQ(RegCreateKey(HKEY_CLASSES_ROOT, ("CLSID\\" + foreign).c_str(), &key),
                  kRegSuccess);
        ASSERT_EQ(RegSetString(key, "", "Other"), kRegSuccess);
        ASSERT_EQ(RegCreateKey(HKEY_LOCAL_MACHINE, (kBrowserHelperObjects + "\\" + foreign).c_str(),
                               &key),
                  kRegSuccess);
        ASSERT_EQ(RegCreateKey(HKEY_LOCAL_MACHINE, kToolbarKey.c_str(), &key), kRegSuccess);
        // An empty binary value under the toolbar key matches the shape of Pathmere's own toolbar
        // value, so unregistering must remove Pathmere's value and leave this one.
        ASSERT_EQ(RegSetValue(key, foreign.c_str(), REG_BINARY, nullptr, 0), kRegSuccess);
        ASSERT_EQ(RegCreateKey(HKEY_CLASSES_ROOT, "Pathmere.Trove", &key), kRegSuccess);
        ASSERT_EQ(RegSetString(key, "Foreign", "kept"), kRegSuccess);
    }
};

TEST_F(RegistrationTest, RegisteringWritesTheEntriesOfBothClasses) {
    ASSERT_EQ(Register(), S_OK);
    struct Entry {
        RegHive hive;
        std::string path;
        const char* name;
        std::string value;
    } entries[] = {
        {HKEY_CLASSES_ROOT, "Pathmere.Trove.1", "", Text("Pathmere?")},
        {HKEY_CLASSES_ROOT, "Pathmere.Trove.1\\CLSID", "", Text(kTrove.c_str())},
        {HKEY_CLASSES_ROOT, "Pathmere.Trove", "", Text("Pathmere?")},
        {HKEY_CLASSES_ROOT, "Pathmere.Trove\\CLSID", "", Text(kTrove.c_str())},
        {HKEY_CLASSES_ROOT, "Pathmere.Trove\\CurVer", "", Text("Pathmere.Trove.1")},
        {HKEY_CLASSES_ROOT, "CLSID\\" + kTrove, "", Text("Pathmere?")},
        {HKEY_CLASSES_ROOT, "CLSID\\" + kTrove + "\\ProgID", "", Text("Pathmere.Trove.1")},
        {HKEY_CLASSES_ROOT, "CLSID\\" + kTrove + "\\VersionIndependentProgID", "",
         Text("Pathmere.Trove")},
        {HKEY_CLASSES_ROOT, "CLSID\\" + kTrove + "\\InprocServer32", "",
         Text(m_modulePath.c_str())},
        {HKEY_CLASSES_ROOT, "CLSID\\" + kTrove + "\\InprocServer32", "ThreadingModel",
         Text("Both")},
        {HKEY_CLASSES_ROOT, "CLSID\\" + kTrove + "\\TypeLib", "", Text(kLibrary.c_str())},
        {HKEY_CLASSES_ROOT, "Pathmere.Kiv.1", "", Text("Kiv Class")},
        {HKEY_CLASSES_ROOT, "Pathmere.Kiv.1\\CLSID", "", Text(kKiv.c_str())},
        {HKEY_CLASSES_ROOT, "Pathmere.Kiv", "", Text("Kiv Class")},
        {HKEY_CLASSES_ROOT, "Pathmere.Kiv\\CurVer", "", Text("Pathmere.Kiv.1")},
        {HKEY_CLASSES_ROOT, "CLSID\\" + kKiv, "", Text("Kiv Class")},
        {HKEY_CLASSES_ROOT, "CLSID\\" + kKiv + "\\ProgID", "", Text("Pathmere.Kiv.1")},
        {HKEY_CLASSES_ROOT, "CLSID\\" + kKiv + "\\InprocServer32", "", Text(m_modulePath.c_str())},
        {HKEY_CLASSES_ROOT, "TypeLib\\" + kLibrary + "\\1.0", "",
         Text("pathmere 1.0 Type Library")},
        {HKEY_CLASSES_ROOT, "TypeLib\\" + kLibrary + "\\1.0\\409\\linux", "",
         Text(m_modulePath.c_str())},
        {HKEY_CLASSES_ROOT, "Interface\\" + GuidToRegistryText(IID_IKiv), "", Text("IKiv")},
        {HKEY_CLASSES_ROOT, "Component Categories\\" + GuidToRegistryText(CATID_SafeForScripting),
         "409", Text("Controls that are safely scriptable")},
        {HKEY_CLASSES_ROOT,
         "Component Categories\\" + GuidToRegistryText(CATID_SafeForInitializing), "409",
         Text("Controls safely initializable from persistent data")},
        {HKEY_LOCAL_MACHINE, kToolbarKey, kTrove.c_str(), ""},
    };
    // Each entry compares the exact stored bytes, including the terminator, and reports its key
    // path and value name when they differ.
    for (const Entry& e : entries) {
        EXPECT_EQ(ValueOf(e.hive, e.path, e.name), e.value) << e.path << " " << e.name;
    }
    // These keys are checked only for existence, because the test expects nothing about their
    // values.
    for (const std::string& key :
         {"CLSID\\" + kTrove + "\\Programmable", "CLSID\\" + kKiv + "\\Programmable",
          "CLSID\\" + kKiv + "\\Implemented Categories\\" +
              GuidToRegistryText(CATID_SafeForScripting),
          "CLSID\\" + kKiv + "\\Implemented Categories\\" +
              GuidToRegistryText(CATID_SafeForInitializing)}) {
        EXPECT_TRUE(KeyExists(HKEY_CLASSES_ROOT, key)) << key;
    }
    EXPECT_TRUE(KeyExists(HKEY_LOCAL_MACHINE, kBrowserHelperObjects + "\\" + kTrove));
    EXPECT_FALSE(KeyExists(HKEY_LOCAL_MACHINE, kBrowserHelperObjects + "\\" + kKiv))
        << "only Trove is a browser helper";
    // SearchResult is one of the module's identifiers but is not expected to be registered as a
    // class.
    EXPECT_FALSE(KeyExists(HKEY_CLASSES_ROOT, "CLSID\\" + GuidToRegistryText(CLSID_SearchResult)));
}

TEST_F(RegistrationTest, RegisteringTwiceLeavesOneSetOfEntries) {
    ASSERT_EQ(Register(), S_OK);
    // This first registration's full dump is the reference that every later registration must
    // reproduce.
    const std::set<std::string> classes = DumpHive(HKEY_CLASSES_ROOT);
    const std::set<std::string> machine = DumpHive(HKEY_LOCAL_MACHINE);
    // Something stale inside a forced key is replaced by the next registration.
    RegKey stale;
    // The extra subkey goes under a key that registration forces, so the next registration must
    // remove it for the dumps to match.
    ASSERT_EQ(RegCreateKey(HKEY_CLASSES_ROOT, ("CLSID\\" + kTrove + "\\Stale").c_str(), &stale),
              kRegSuccess);

    ASSERT_EQ(Register(), S_OK);
    EXPECT_EQ(DumpHive(HKEY_CLASSES_ROOT), classes);
    EXPECT_EQ(DumpHive(HKEY_LOCAL_MACHINE), machine);
    // A full unregister followed by a register must also end at the same state as the first
    // registration.
    ASSERT_EQ(Unregister(), S_OK);
    ASSERT_EQ(Register(), S_OK);
    EXPECT_EQ(DumpHive(HKEY_CLASSES_ROOT), classes);
    EXPECT_EQ(DumpHive(HKEY_LOCAL_MACHINE), machine);
}

TEST_F(RegistrationTest, UnregisteringRemovesExactlyWhatRegisteringWrote) {
    WriteForeignEntries();
    // These dumps, taken before any registration, hold only the foreign entries.
    const std::set<std::string> foreignClasses = DumpHive(HKEY_CLASSES_ROOT);
    const std::set<std::string> foreignMachine = DumpHive(HKEY_LOCAL_MACHINE);
    ASSERT_EQ(Register(), S_OK);
    ASSERT_EQ(Unregister(), S_OK);

    // Left: what was there before, the shared keys "CLSID", "TypeLib" and
    // "Interface", and the two component categories, which stay registered.
    std::set<std::string> classes = foreignClasses;
    // The shared parent keys stay after unregistering, as do both component categories with their
    // 409 descriptions. Their lines are built here in the same lower-case format that Dump prints.
    classes.insert({"typelib", "interface", "component categories"});
    for (const GUID* category : {&CATID_SafeForScripting, &CATID_SafeForInitializing}) {
        const std::string path = "component categories\\" + Lower(GuidToRegistryText(*category));
        classes.insert(path);
    }
    classes.insert("component categories\\" + Lower(GuidToRegistryText(CATID_SafeForScripting)) +
                   "|409=1:" + Text("Controls that are safely scriptable"));
    classes.insert("component categories\\" + Lower(GuidToRegistryText(CATID_SafeForInitializing)) +
                   "|409=1:" + Text("Controls safely initializable from persistent data"));
    EXPECT_EQ(DumpHive(HKEY_CLASSES_ROOT), classes);
    EXPECT_EQ(ValueOf(HKEY_CLASSES_ROOT, "Pathmere.Trove", "Foreign"), Text("kept"))
        << "a key with other software's values stays, without Pathmere's value";
    // Pathmere's default value is gone from the shared key, while the foreign value checked above
    // is still there.
    EXPECT_EQ(ValueOf(HKEY_CLASSES_ROOT, "Pathmere.Trove"), "<missing>");
    // The machine hive returns to exactly its foreign-only state.
    EXPECT_EQ(DumpHive(HKEY_LOCAL_MACHINE), foreignMachine)
        << "the helper key and the toolbar value go; the key path and other helpers stay";
}

TEST_F(RegistrationTest, UnregisteringKeepsTheSharedKeysEvenWhenEmpty) {
    ASSERT_EQ(Register(), S_OK);
    ASSERT_EQ(Unregister(), S_OK);
    // Top-level keys that other registrations also use are kept, even when they are left empty.
    EXPECT_TRUE(KeyExists(HKEY_CLASSES_ROOT, "CLSID"));
    EXPECT_TRUE(KeyExists(HKEY_LOCAL_MACHINE, kBrowserHelperObjects));
    EXPECT_FALSE(KeyExists(HKEY_LOCAL_MACHINE, kBrowserHelperObjects + "\\" + kTrove));
    EXPECT_EQ(ValueOf(HKEY_LOCAL_MACHINE, kToolbarKey, kTrove.c_str()), "<missing>");
    for (const char* gone :
         {"Pathmere.Trove.1", "Pathmere.Trove", "Pathmere.Kiv.1", "Pathmere.Kiv"}) {
        EXPECT_FALSE(KeyExists(HKEY_CLASSES_ROOT, gone)) << gone;
    }
    EXPECT_FALSE(KeyExists(HKEY_CLASSES_ROOT, "CLSID\\" + kTrove));
    EXPECT_FALSE(KeyExists(HKEY_CLASSES_ROOT, "CLSID\\" + kKiv));
    // Removing the type library takes its whole subtree, with all versions.
    EXPECT_FALSE(KeyExists(HKEY_CLASSES_ROOT, "TypeLib\\" + kLibrary));
    // Unregistering what is not registered is no failure.
    EXPECT_EQ(Unregister(), S_OK);
}

TEST_F(RegistrationTest, ManifestsNameTheHostBesideTheModuleAndAllowOnlyPathmere) {
    ASSERT_EQ(Register(), S_OK);
    // These two folders are the ones the fixture points HOME and XDG_CONFIG_HOME at, so the
    // manifests land inside the sandbox.
    const std::string home = m_root / "home";
    const std::string config = m_root / "config";
    struct Place {
        std::string file;
        std::string allowed;
    } places[] = {
        {config + "/chromium/NativeMessagingHosts/com.pathmere.host.json",
         "\"allowed_origins\": [\"chrome-extension://" + std::string(kChromiumExtensionId) +
             "/\"]"},
        {config + "/google-chrome/NativeMessagingHosts/com.pathmere.host.json",
         "\"allowed_origins\": [\"chrome-extension://" + std::string(kChromiumExtensionId) +
             "/\"]"},
        {home + "/.mozilla/native-messaging-hosts/com.pathmere.host.json",
         "\"allowed_extensions\": [\"pathmere@veltrane\"]"},
    };
    // The module folder's name holds quotes, which the JSON text escapes.
    const std::string escapedHost = m_root.path() + "/lib \\\"pm\\\"/pathmere-host";
    for (const Place& place : places) {
        std::string json;
        // The file is read with a 64 KiB limit, and a zero return means it was read whole.
        ASSERT_EQ(ReadWholeFile(place.file, &json, 1 << 16), 0) << place.file;
        EXPECT_NE(json.find("\"name\": \"com.pathmere.host\""), std::string::npos) << json;
        // The module folder is named lib "pm", so the manifest's host path must carry each quote
        // as \".
        EXPECT_NE(json.find("\"path\": \"" + escapedHost + "\""), std::string::npos) << json;
        EXPECT_NE(json.find("\"type\": \"stdio\""), std::string::npos) << json;
        EXPECT_NE(json.find(place.allowed), std::string::npos) << json;
        // Each manifest carries only the permission key of its own browser family, never both
        // keys.
        EXPECT_EQ(json.find("allowed_origins") != std::string::npos &&
                      json.find("allowed_extensions") != std::string::npos,
                  false)
            << "one kind of permission per browser";
    }
    ASSERT_EQ(Unregister(), S_OK);
    for (const Place& place : places) {
        // Unregistering deletes the manifest files but leaves the folders that were created for
        // them.
        EXPECT_FALSE(fs::exists(place.file)) << place.file;
        EXPECT_TRUE(fs::is_directory(fs::path(place.file).parent_path())) << "the folders stay";
    }
}

// A failed category step beeps and registration goes on; the scripts'
// failure is what the caller gets.
TEST_F(RegistrationTest, FailedStepsBeepAndTheScriptResultIsReturned) {
    // The registry folder cannot be made: every registry change fails.
    fs::create_directories(m_root / "config");
    {
        // A plain file stands where the registry folder would be made, so every registry write
        // fails while file-based manifest steps can still run.
        std::FILE* blocker = std::fopen((m_root / "config/pathmere").c_str(), "w");
        ASSERT_NE(blocker, nullptr);
        std::fclose(blocker);
    }
    const std::string errors = m_root / "stderr.txt";
    EXPECT_EQ(RunWithModule([&errors](ModuleExports& m) {
                  // The child's error stream is sent to a file so that the parent can count the
                  // beep messages it printed.
                  if (std::freopen(errors.c_str(), "w", stderr) == nullptr) return 2;
                  const HRESULT hr = m.registerServer();
                  std::fflush(stderr);
                  // The child passes only when registration reports failure.
                  return FAILED(hr) ? 0 : 1;
              }),
              0);
    std::string text;
    ASSERT_EQ(ReadWholeFile(errors, &text, 1 << 16), 0);
    size_t beeps = 0;
    // Each search restarts one byte after the previous match, so every occurrence is counted.
    for (size_t at = text.find("beep (1000 Hz, 1000 ms)"); at != std::string::npos;
         at = text.find("beep (1000 Hz, 1000 ms)", at + 1)) {
        ++beeps;
    }
    // There are four failed registry steps, each of which beeps once while registration goes on.
    EXPECT_EQ(beeps, 4u) << "two categories and two marks: " << text;
    // A manifest written after the failed steps shows that later steps are not skipped.
    EXPECT_TRUE(fs::exists(m_root / "config/chromium/NativeMessagingHosts/com.pathmere.host.json"))
        << "the steps after a failure still run";
}

// A manifest that cannot be written fails the registration, after the
// registry entries and the other manifests were written.
TEST_F(RegistrationTest, AManifestThatCannotBeWrittenFailsTheRegistration) {
    fs::create_directories(m_root / "home");
    {
        // A file at the path where the manifest folder's parent would be blocks only that
        // manifest's folder from being made.
        std::FILE* blocker = std::fopen((m_root / "home/.mozilla").c_str(), "w");
        ASSERT_NE(blocker, nullptr);
        std::fclose(blocker);
    }
    // The manifest failure makes the whole registration fail, which RunInChild turns into E_FAIL.
    EXPECT_EQ(Register(), E_FAIL);
    EXPECT_TRUE(KeyExists(HKEY_CLASSES_ROOT, "CLSID\\" + kTrove));
    EXPECT_TRUE(
        fs::exists(m_root / "config/google-chrome/NativeMessagingHosts/com.pathmere.host.json"));
}

TEST_F(RegistrationTest, ManifestPlacesFollowTheEnvironment) {
    {
        // The override is scoped, so the fixture's absolute value is restored before the second
        // set of places is computed.
        CScopedEnvironment relative("XDG_CONFIG_HOME", "relative/config");
        const std::vector<ManifestPlace> places = NativeHostManifestPlaces();
        ASSERT_EQ(places.size(), 3u);
        // A relative XDG_CONFIG_HOME is ignored, and the config root falls back to HOME/.config.
        EXPECT_EQ(places[0].folder, m_root / "home/.config/chromium/NativeMessagingHosts")
            << "a relative XDG_CONFIG_HOME is ignored";
    }
    const std::vector<ManifestPlace> places = NativeHostManifestPlaces();
    ASSERT_EQ(places.size(), 3u);
    // Places are returned in a fixed order, with the two config-based folders first and the
    // home-based folder last.
    EXPECT_EQ(places[1].file,
              m_root / "config/google-chrome/NativeMessagingHosts/com.pathmere.host.json");
    EXPECT_EQ(places[2].file,
              m_root / "home/.mozilla/native-messaging-hosts/com.pathmere.host.json");
}

TEST(NativeHostManifest, JsonEscapesQuotesBackslashesAndControlCharacters) {
    struct Case {
        std::string text;
        std::string escaped;
    } cases[] = {
        {"/usr/lib/pathmere", "/usr/lib/pathmere"},
        {"a\"b", "a\\\"b"},
        {"a\\b", "a\\\\b"},
        {"line\nnext\ttab", "line\\nnext\\ttab"},
        {std::string("\x01\x1f\x7f", 3), "\\u0001\\u001f\\u007f"},
        {"caf\xc3\xa9", "caf\xc3\xa9"},
    };
    for (const Case& c : cases) EXPECT_EQ(JsonEscape(c.text), c.escaped) << c.text;
}

}  // namespace
