// The page-name file and the settings file. The first byte picks the file
// (even: a page-name file of a group of three pages, with the sums of its
// names as written when the byte is 2 modulo 4, without any sums file when
// 0; odd: the settings file), the rest are its bytes. Checked, then mended
// as repair mends it: what the mending writes must check as sound (a page
// whose name was lost stays lost, nothing else is left to find).
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "dictionary/dictionary.h"
#include "fuzz/fuzz_store.h"
#include "platform/atomic_file.h"
#include "platform/forwarding_file_system.h"
#include "services/settings.h"
#include "store/address_words.h"
#include "store/group_trust.h"
#include "store/page_name_file.h"
#include "store/page_name_sums.h"

namespace {

class CNoSyncFileSystem final : public platform::CForwardingFileSystem {
  public:
    int Sync(int) override { return 0; }
};

// Names are not written anywhere: the fuzzer's bytes are the file.
class CNoNames final : public IPageNameFile {
  public:
    bool WriteName(int, const char*) const override { return true; }
    std::string ReadName(int) const override { return std::string(); }
};

constexpr const char* kAddresses[] = {"https://fuzz.example/one", "https://fuzz.example/two",
                                      "file:///tmp/fuzz/three.html"};

// A group of three pages, each with the words of its address.
const CDictionary& Group() {
    static CDictionary* group = [] {
        auto* dictionary = new CDictionary();
        const CNoNames names;
        for (const char* address : kAddresses) {
            const PageMask page = dictionary->masks.AddPage(names, address);
            std::vector<std::string> words;
            g_addressWords(address, &words);
            for (const std::string& word : words)
                dictionary->AddWord(page, word.data(), static_cast<int>(word.size()));
        }
        return dictionary;
    }();
    return *group;
}

void CheckPageNames(const std::string& path, bool withSums, const uint8_t* data, size_t size) {
    FuzzStore::WriteFile(path, data, size);
    PageNameSums sums;
    for (int number = 0; number < 3; ++number) sums.Note(number, kAddresses[number]);
    if (withSums ? !SaveNameSums(path, sums) : !RemoveNameSums(path)) std::abort();
    bool unreadable = false;
    const GroupTrust trust = TrustGroup(Group(), true, path, &unreadable);
    // A page its own name does not find means a words record that lost
    // pages: repair drops the whole group, and there is nothing to mend.
    if (unreadable || !trust.unfound.empty()) return;
    // Names are trusted only as written.
    for (const auto& [number, name] : trust.trustedNames)
        if (withSums && name != kAddresses[number]) __builtin_trap();
    if (!ReplacePageNames(path, trust.trustedNames)) std::abort();
    const GroupTrust after = TrustGroup(Group(), true, path, &unreadable);
    if (!after.fileProblems.empty() || !after.unfound.empty() ||
        after.untrusted.size() != trust.untrusted.size())
        __builtin_trap();
}

void CheckSettings(const std::string& folder, const uint8_t* data, size_t size) {
    static const bool configured = ::setenv("XDG_CONFIG_HOME", folder.c_str(), 1) == 0;
    if (!configured) std::abort();
    FuzzStore::WriteFile(folder + "/pathmere/HKEY_CURRENT_USER.reg", data, size);
    SettingsFileFault();
    LoadSettings();
    if (MendSettingsFile() && !SettingsFileFault().empty()) __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static CNoSyncFileSystem noSync;
    static platform::FileSystemGuard guard(noSync);
    if (size == 0) return 0;
    const std::string& folder = FuzzStore::Get().Folder();
    static const bool made = MakeFolders(folder + "/pathmere", 0700) == 0;
    if (!made) std::abort();
    if (data[0] % 2 == 0)
        CheckPageNames(folder + "/0_u0.ini", data[0] % 4 == 2, data + 1, size - 1);
    else
        CheckSettings(folder, data + 1, size - 1);
    return 0;
}
