/*
 * Defines the process-wide Settings object and the settings key path constant.
 */
#include "host/settings.h"

Settings g_settings;
const char* const kSettingsKeyPath = "Software\\Veltrane\\Pathmere\\Settings";
