// LoadSettings and SaveSettings: the three settings fields against the
// current user's registry key kSettingsKeyPath. Called from start-up and from
// the scripting object's thread; each field of g_settings is a relaxed atomic.
#include "services/settings.h"

#include <cstdint>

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

}  // namespace

void LoadSettings() {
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

bool SaveSettings() {
    return SaveSetting(&Settings::PageExpirySeconds) && SaveSetting(&Settings::SearchTerms);
}

bool SaveSetting(RelaxedAtomic<int32_t> Settings::*field) {
    // StatusReport is changed only by editing the registry, never written here.
    const char* name = nullptr;
    for (const SettingsField& entry : kFields)
        if (entry.field == field && field != &Settings::StatusReport) name = entry.name;
    if (name == nullptr) return false;
    RegKey key;
    RegStatus status = RegCreateKey(HKEY_CURRENT_USER, kSettingsKeyPath, &key);
    if (status == kRegSuccess)
        status = RegSetDword(key, name, static_cast<uint32_t>(int32_t{g_settings.*field}));
    if (status == kRegSuccess) return true;
    LogError("Unable to save the settings: %s (registry status %d)", RegistryProblem(status),
             static_cast<int>(status));
    return false;
}
