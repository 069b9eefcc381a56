// Pathmere's registry: a small typed key/value store with three hives, each
// kept as one readable text file under $XDG_CONFIG_HOME/pathmere (default
// ~/.config/pathmere): HKEY_CURRENT_USER.reg, HKEY_CLASSES_ROOT.reg and
// HKEY_LOCAL_MACHINE.reg. The folder is looked up from the environment at
// every call. Format and locking rules: docs/registry.md.
//
// A key is a backslash-separated path of names below a hive; key and value
// names compare case-insensitively (ASCII letters) and keep their case. An
// empty value name is the key's default value.
//
// Every call is self-contained: readers load the hive file as it is now,
// without a lock (files are replaced by rename, so a reader sees a whole
// file); every change is a read-modify-write of the hive file under an
// exclusive lock on "<hive>.lock", written to a temporary file, flushed and
// renamed over the hive. Writers in several threads and processes therefore
// lose nothing. Safe for concurrent use from any thread and process.
//
// A damaged or hand-edited hive file never crashes a reader: what cannot be
// understood is skipped. A hive file that cannot be read at all (other than
// missing) makes writers fail instead of replacing it.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/registry_hive.h"

// Value types, with their usual numbers. Other numbers are stored as given.
constexpr uint32_t REG_NONE = 0;
constexpr uint32_t REG_SZ = 1;
constexpr uint32_t REG_BINARY = 3;
constexpr uint32_t REG_DWORD = 4;

// Status codes returned by every call, with their usual numbers.
using RegStatus = int32_t;
constexpr RegStatus kRegSuccess = 0;       // success
constexpr RegStatus kRegNotFound = 2;      // no such key or value
constexpr RegStatus kRegPathNotFound = 3;  // no registry folder (no home folder)
constexpr RegStatus kRegAccessDenied = 5;  // the hive or lock file may not be opened
constexpr RegStatus kRegWriteFault = 29;   // the hive file could not be written
constexpr RegStatus kRegReadFault = 30;    // the hive file exists but cannot be read
constexpr RegStatus kRegInvalidParameter = 87;
constexpr RegStatus kRegKeyNotEmpty = 145;  // RegDeleteKey on a key that still holds something
constexpr RegStatus kRegMoreData = 234;     // the value is longer than the room given
constexpr RegStatus kRegKeyDeleted = 1018;  // the key was deleted after it was opened

enum RegHive : int {
    HKEY_CLASSES_ROOT = 0,
    HKEY_CURRENT_USER = 1,
    HKEY_LOCAL_MACHINE = 2,
};

// An open key: the hive and the key's path as it was given when opened. It
// owns no resource; there is nothing to close. A RegHive converts to the
// hive's root key.
struct RegKey {
    RegKey() = default;
    RegKey(RegHive rootOf) : hive(rootOf) {}  // NOLINT: implicit on purpose
    RegHive hive = HKEY_CURRENT_USER;
    std::string path;  // "" is the hive's root
};

// The folder that holds the hive files, from the current environment; "" when
// neither XDG_CONFIG_HOME (absolute) nor a home folder is known.
std::string RegistryFolder();
// The file name of a hive in that folder, e.g. "HKEY_CURRENT_USER.reg".
const char* RegistryHiveFileName(RegHive hive);

// Opens parent\subKey (subKey null or "" opens parent itself). kRegNotFound
// when it does not exist.
RegStatus RegOpenKey(const RegKey& parent, const char* subKey, RegKey* result);
// Opens parent\subKey, creating it and any missing parents. *created (may be
// null) tells whether the key itself is new.
RegStatus RegCreateKey(const RegKey& parent, const char* subKey, RegKey* result,
                       bool* created = nullptr);

// Reads a value. On entry *size is the room in data (bytes); on success it is
// the value's length. A value longer than the room is not returned:
// kRegMoreData, *size set to the length needed, data untouched. data null
// asks for the length only. type (may be null) receives the value's type.
// REG_SZ values are returned as stored (normally with their closing zero).
RegStatus RegQueryValue(const RegKey& key, const char* valueName, uint32_t* type, void* data,
                        uint32_t* size);
// Sets (creates or replaces) a value. Any bytes are accepted; a REG_SZ value
// should include its closing zero, as RegSetString does.
RegStatus RegSetValue(const RegKey& key, const char* valueName, uint32_t type, const void* data,
                      uint32_t size);
RegStatus RegSetDword(const RegKey& key, const char* valueName, uint32_t number);
RegStatus RegSetString(const RegKey& key, const char* valueName, const char* text);
RegStatus RegDeleteValue(const RegKey& key, const char* valueName);

// Deletes parent\subKey only when nothing is left in it (no values, no
// subkeys): kRegKeyNotEmpty otherwise. A hive's root is never deleted.
RegStatus RegDeleteKey(const RegKey& parent, const char* subKey);
// Deletes parent\subKey with all its values and subkeys. subKey null or ""
// deletes everything below parent but keeps parent itself.
RegStatus RegDeleteTree(const RegKey& parent, const char* subKey);

// What is wrong with a hive file: "" when it is exactly what this registry
// writes for what it holds (or there is none); else what HiveTextFault
// (registry_hive.h) says: a checksum that does not match, the first line
// that is not as written, or "ends inside its last line". A file changed by
// hand passes only in the writer's own form and without its checksum line
// (as written before hives had one); kRegHiveUnreadable when it cannot be
// read. *path (may be null) is the file's path.
inline constexpr const char* kRegHiveUnreadable = "cannot be read";
std::string RegHiveFault(RegHive hive, std::string* path = nullptr);
// Writes the hive file anew from what can be read of it (lines that cannot
// be understood are dropped). Every change that replaces a file that is not
// as written first keeps its bytes in "<file>.damaged", so a damaged hive is
// never replaced without a copy.
RegStatus RegRewriteHive(RegHive hive);

// The names of the key's direct subkeys / its values, in stored order.
RegStatus RegEnumSubkeys(const RegKey& key, std::vector<std::string>* names);
RegStatus RegEnumValues(const RegKey& key, std::vector<RegistryValue>* values);
