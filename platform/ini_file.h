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
#include <unordered_map>
#include <utility>
#include <vector>

// One section of a profile file as read once, for many lookups: the answers
// GetProfileString gives for that section while the file stays as it was.
class CProfileSection {
  public:
    CProfileSection() = default;
    // The section's keys from the content of a profile file.
    CProfileSection(const std::string& content, const std::string& section);

    // The value of key, or defaultValue when the section or key is missing;
    // cut to room - 1 characters (room 0 gives "").
    std::string Get(const std::string& key, const std::string& defaultValue, size_t room) const;
    // Whether key is there with a value that is not empty.
    bool HasValue(const std::string& key) const;
    // The bytes the table holds, roughly.
    size_t HeldBytes() const { return m_heldBytes; }

  private:
    std::unordered_map<std::string, std::string> m_values;  // by key in lower case
    size_t m_heldBytes = 0;
};

// Reads the section of file; *read is false (and the section empty) when the
// file is missing, unreadable or too long.
CProfileSection ReadProfileSection(const std::string& file, const std::string& section, bool* read);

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
// Sets each key of entries in section, in order, with one replacement of the
// file; fails, writing nothing, where WriteProfileString would for any one.
bool WriteProfileStrings(const std::string& file, const std::string& section,
                         const std::vector<std::pair<std::string, std::string>>& entries);

// The same in two steps, for a writer that keeps more beside the file: the
// content to change (empty for a missing file or a link in its place; false
// when the file cannot be read), then key set to value in section of that
// content (false, changing nothing, for a name or value WriteProfileString
// refuses).
bool ReadProfileForRewrite(const std::string& file, std::string* content);
bool SetProfileLine(std::string* content, const std::string& section, const std::string& key,
                    const std::string& value);
