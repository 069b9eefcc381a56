// Profile strings: our own reader and writer of small ini-style files
// ("[section]" lines, then "key=value" lines). Section and key names match
// without regard to ASCII case and to blanks around them; values are read
// with the blanks around them removed. Lines that are neither (comments
// starting with ";", garbage) are ignored and kept when the file is
// rewritten. Used for the page-name files.
//
// A missing, unreadable or garbled file reads as the defaults; nothing here
// crashes on file content. A write replaces the whole file by rename, so a
// crash never leaves a damaged file. Callers serialise writers of one file
// (the page-name files are used only under the store mutex).
#pragma once

#include <cstddef>
#include <string>

// The value of key in section, or defaultValue when the file, section or key
// is missing; the answer is cut to room - 1 characters (room 0 gives "").
std::string GetProfileString(const std::string& file, const std::string& section,
                             const std::string& key, const std::string& defaultValue, size_t room);

// Sets key in section to value, replacing an existing value and creating the
// section, the key and the file as needed. Fails, writing nothing, when the
// file cannot be read or written, or when a name or the value contains a line
// break (or the section "]", or the key "=", or is empty) that would change
// the file's structure.
bool WriteProfileString(const std::string& file, const std::string& section, const std::string& key,
                        const std::string& value);
