// The three process-wide settings, stored per user under the registry key
// "Software\Veltrane\Pathmere\Settings" of HKEY_CURRENT_USER as REG_DWORD
// values named like the fields. The status page's thread changes them while
// indexing workers and searches read them, so each field is a relaxed atomic
// 32-bit number; no reader needs two fields to agree.
#pragma once

#include <cstdint>

#include "platform/relaxed_atomic.h"

struct Settings {
    RelaxedAtomic<int32_t> PageExpirySeconds = 15552000;  // 180 days
    RelaxedAtomic<int32_t> SearchTerms = 100;
    RelaxedAtomic<int32_t> StatusReport = 1;
};

extern Settings g_settings;

extern const char* const kSettingsKeyPath;  // "Software\\Veltrane\\Pathmere\\Settings"

// Reads the registry values into g_settings; a missing key or value, or one
// longer than 4 bytes, leaves the field as it is.
void LoadSettings();
// Writes PageExpirySeconds and SearchTerms (never StatusReport). False when
// they could not be saved; the reason is logged.
bool SaveSettings();
// Writes only the one field named (PageExpirySeconds or SearchTerms), so a
// change another process made to the other one is kept. False when it could
// not be saved; the reason is logged.
bool SaveSetting(RelaxedAtomic<int32_t> Settings::*field);
