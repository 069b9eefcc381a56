// LoadSettings and SaveSettings: the three settings fields against the
// current user's registry key kSettingsKeyPath. Called from start-up and from
// the scripting object's thread; each field of g_settings is a relaxed atomic.
#include "services/settings.h"

#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/le_coding.h"
#include "platform/registry.h"
#include "services/error_log.h"

namespace {

struct SettingsField {
    const char* name;
    RelaxedAtomic<int32_t> Settings::*field;
};

// In the order they are read.
constexpr SettingsField kFields[] = {
    {"PageExpirySeconds", &Settings::PageExpirySeconds},
    {"SearchTerms", &Settings::SearchTerms},
    {"StatusReport", &Settings::StatusReport},
};

const char* RegistryProblem(RegStatus status) {
    switch (status) {
        case kRegPathNotFound:
            return "the user's registry folder cannot be found";
        case kRegAccessDenied:
            return "the user's registry file may not be opened";
        case kRegWriteFault:
            return "the user's registry file could not be written";
        case kRegReadFault:
            return "the user's registry file cannot be read";
        default:
            return "the user's registry refused the change";
    }
}

// The settings values that are not 32-bit numbers, and the key holding them.
std::vector<std::string> MalformedValues(RegKey* key) {
    std::vector<std::string> names;
    if (RegOpenKey(HKEY_CURRENT_USER, kSettingsKeyPath, key) != kRegSuccess) return names;
    for (const SettingsField& entry : kFields) {
        uint32_t size = 0;
        if (RegQueryValue(*key, entry.name, nullptr, nullptr, &size) == kRegSuccess && size != 4)
            names.push_back(entry.name);
    }
    return names;
}

// Says once per process that the settings file is damaged.
void NoteDamagedSettings(const std::string& fault, const std::string& path) {
    static std::atomic<bool> said{false};
    if (said.exchange(true)) return;
    LogError(
        "The settings file %s is damaged (%s): what can be read of it is used, and a copy "
        "is kept before it is written; 'pathmere repair' mends it",
        path.c_str(), fault.c_str());
}

}  // namespace

std::string SettingsFileFault(std::string* path) {
    std::string file;
    std::string fault = RegHiveFault(HKEY_CURRENT_USER, &file);
    if (path) *path = file;
    RegKey key;
    if (fault.empty())
        for (const std::string& name : MalformedValues(&key))
            fault = "the setting " + name + " is not a 32-bit number";
    return fault;
}

bool MendSettingsFile() {
    RegKey key;
    for (const std::string& name : MalformedValues(&key)) RegDeleteValue(key, name.c_str());
    const RegStatus status = RegRewriteHive(HKEY_CURRENT_USER);
    if (status == kRegSuccess) return true;
    LogError("Unable to mend the settings file: %s (registry status %d)", RegistryProblem(status),
             static_cast<int>(status));
    return false;
}

namespace {

void ReadSettingsValues() {
    RegKey key;
    if (RegOpenKey(HKEY_CURRENT_USER, kSettingsKeyPath, &key) != kRegSuccess) return;
    for (const SettingsField& entry : kFields) {
        // At most 4 bytes are asked for; a longer value fails and is ignored.
        // The value's type is not looked at. A shorter value is ignored too,
        // rather than taken as a partial number.
        uint8_t bytes[4];
        uint32_t size = sizeof bytes;
        if (RegQueryValue(key, entry.name, nullptr, bytes, &size) != kRegSuccess) continue;
        if (size != sizeof bytes) continue;
        g_settings.*entry.field = le::DecodeSigned32(bytes);
    }
}

}  // namespace

void LoadSettings() {
    ReadSettingsValues();
    std::string path;
    const std::string fault = SettingsFileFault(&path);
    if (!fault.empty() && fault != kRegHiveUnreadable) NoteDamagedSettings(fault, path);
}

bool SaveSettings() {
    return SaveSetting(&Settings::PageExpirySeconds) && SaveSetting(&Settings::SearchTerms);
}

bool SaveSetting(RelaxedAtomic<int32_t> Settings::*field) {
    // StatusReport is changed only by editing the registry, never written here.
    const char* name = nullptr;
    for (const SettingsField& entry : kFields)
        if (entry.field == field && field != &Settings::StatusReport) name = entry.name;
    if (name == nullptr) return false;
    std::string path;
    if (const std::string fault = SettingsFileFault(&path);
        !fault.empty() && fault != kRegHiveUnreadable) {
        NoteDamagedSettings(fault, path);
        LogError("The settings file %s is written anew; its old bytes are kept in %s.damaged",
                 path.c_str(), path.c_str());
    }
    RegKey key;
    RegStatus status = RegCreateKey(HKEY_CURRENT_USER, kSettingsKeyPath, &key);
    if (status == kRegSuccess)
        status = RegSetDword(key, name, static_cast<uint32_t>(int32_t{g_settings.*field}));
    if (status == kRegSuccess) return true;
    LogError("Unable to save the settings: %s (registry status %d)", RegistryProblem(status),
             static_cast<int>(status));
    return false;
}
