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
// longer than 4 bytes, leaves the field as it is. A settings file that is
// not as written (SettingsFileFault) is read as far as it can be, and said
// in the error log once per process.
void LoadSettings();
// What is wrong with the settings file (the current user's registry hive):
// "" when it is as written, else what is wrong; *path (may be null) is its
// path. A value of the settings key that is not a 32-bit number counts.
std::string SettingsFileFault(std::string* path = nullptr);
// Writes the settings file anew from what can be read of it, dropping
// settings values that are not 32-bit numbers; its old bytes are kept in
// "<file>.damaged". False when it could not be written (logged).
bool MendSettingsFile();
// Writes PageExpirySeconds and SearchTerms (never StatusReport). False when
// they could not be saved; the reason is logged. A settings file that is not
// as written is never replaced without a copy: its bytes are kept in
// "<file>.damaged" first, and that is logged.
bool SaveSettings();
// Writes only the one field named (PageExpirySeconds or SearchTerms), so a
// change another process made to the other one is kept. False when it could
// not be saved; the reason is logged.
bool SaveSetting(RelaxedAtomic<int32_t> Settings::*field);
