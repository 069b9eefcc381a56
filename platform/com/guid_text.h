// GUIDs as text in registry form: "{XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}",
// upper-case hexadecimal with braces and hyphens, as class, interface,
// category and type library identifiers are written in registry keys and
// value names. Pure functions; any thread.
#pragma once

#include <string>
#include <string_view>

#include "platform/com/com_base.h"

// Length of the registry form, braces included.
constexpr size_t kGuidTextLength = 38;

std::string GuidToRegistryText(const GUID& guid);

// Reads the registry form (hexadecimal digits of either case). False, and
// *guid untouched, for any other text.
bool GuidFromRegistryText(std::string_view text, GUID* guid);
