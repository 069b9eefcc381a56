// The process-wide settings record and the settings key path. Loading and
// saving live in services/settings.cpp.
#include "services/settings.h"

Settings g_settings;

const char* const kSettingsKeyPath = "Software\\Veltrane\\Pathmere\\Settings";
