// LoadSettings and SaveSettings: the three settings fields against the
// current user's registry key kSettingsKeyPath. Called from start-up and from
// the scripting object's thread; each field of g_settings is a relaxed atomic.
#include "services/settings.h"

#include <cstdint>

#include "platform/le_coding.h"
#include "platform/registry.h"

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

void SaveSettings() {
    RegKey key;
    if (RegCreateKey(HKEY_CURRENT_USER, kSettingsKeyPath, &key) != kRegSuccess) return;
    // StatusReport is changed only by editing the registry, never written here.
    RegSetDword(key, "PageExpirySeconds", static_cast<uint32_t>(g_settings.PageExpirySeconds));
    RegSetDword(key, "SearchTerms", static_cast<uint32_t>(g_settings.SearchTerms));
}
