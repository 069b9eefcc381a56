// The process-wide settings record and the settings key path. Loading and
// saving live in host/settings.cpp.
#include "host/settings.h"

Settings g_settings;

const char* const kSettingsKeyPath = "Software\\Veltrane\\Pathmere\\Settings";
