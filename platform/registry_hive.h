// One registry hive in memory: a tree of keys holding typed values, and its
// text form (see docs/registry.md). Pure data: no files, no locks. The
// registry layer (registry.cpp) loads a hive from its file, changes it and
// writes it back; each CRegistryHive is used by one thread for one operation.
//
// Key and value names compare case-insensitively (ASCII letters) and keep the
// case they were created with.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

struct RegistryValue {
    std::string name;  // "" is the key's default value
    uint32_t type = 0;
    std::string data;  // the stored bytes exactly
};

struct RegistryKeyNode {
    std::string name;
    std::vector<RegistryValue> values;
    std::vector<std::unique_ptr<RegistryKeyNode>> subkeys;

    RegistryKeyNode* FindSubkey(std::string_view subkeyName) const;
    RegistryKeyNode* AddSubkey(std::string_view subkeyName);  // REQUIRES: not present yet
    RegistryValue* FindValue(std::string_view valueName);
    // Replaces an existing value of that name (keeping its place and the
    // case of its name) or appends a new one.
    void SetValue(std::string_view valueName, uint32_t type, std::string_view data);
    bool RemoveValue(std::string_view valueName);
};

// Splits a backslash-separated key path into its names; empty names (from
// doubled, leading or trailing backslashes) are skipped.
std::vector<std::string_view> SplitKeyPath(std::string_view path);

bool NamesEqual(std::string_view a, std::string_view b);

class CRegistryHive {
  public:
    RegistryKeyNode& Root() { return m_root; }
    const RegistryKeyNode& Root() const { return m_root; }

    // The key at path ("" is the root), or nullptr when it does not exist.
    RegistryKeyNode* Find(std::string_view path);
    // The key at path, created with any missing parents.
    RegistryKeyNode* Create(std::string_view path);
    // Removes the key at path with everything below it. The root cannot be
    // removed. False when there is no such key.
    bool RemoveTree(std::string_view path);

    // Replaces the contents with those read from text. Never fails: lines
    // that cannot be understood are skipped, and values under a section line
    // that cannot be understood are skipped with it.
    void Parse(std::string_view text);
    // The text form; title goes into the comment on the first line, and the
    // second line holds the checksum of the lines after it.
    std::string Serialize(std::string_view title) const;

  private:
    RegistryKeyNode m_root;
};

// What is wrong with text, read into hive, against what the writer writes for
// hive under title: "" when nothing; else "its checksum does not match the
// lines after it" (a changed digit is caught even in the writer's own form),
// the first line that is not as written ("line N is not as written"), or
// "ends inside its last line". A text without the checksum line (written
// before hives had one, or edited by hand and the line taken out) is judged
// without it.
std::string HiveTextFault(std::string_view text, const CRegistryHive& hive, std::string_view title);
