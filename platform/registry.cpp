// The registry calls: each loads its hive file, and each change rewrites it
// under the hive's lock. See registry.h for the rules.
#include "platform/registry.h"

#include <cerrno>
#include <cstring>
#include <functional>
#include <string_view>

#include "platform/atomic_file.h"

namespace {

// Larger hive files are refused rather than loaded.
constexpr size_t kMaxHiveBytes = 64u << 20;

// The path is rebuilt from the names SplitKeyPath yields for parent and then for subKey, with one
// backslash between each two; names A and B, then C, give A\B\C, and a null subKey yields the
// parent's names alone.
std::string JoinPath(const std::string& parent, const char* subKey) {
    std::string path;
    for (std::string_view name : SplitKeyPath(parent)) {
        if (!path.empty()) path.push_back('\\');
        path.append(name);
    }
    if (subKey) {
        for (std::string_view name : SplitKeyPath(subKey)) {
            if (!path.empty()) path.push_back('\\');
            path.append(name);
        }
    }
    return path;
}

// Catches RegHive values cast from other integers; it is checked before any file path is built
// from the hive.
bool ValidHive(RegHive hive) {
    return hive == HKEY_CLASSES_ROOT || hive == HKEY_CURRENT_USER || hive == HKEY_LOCAL_MACHINE;
}

// Permission-like errors, ELOOP included, become kRegAccessDenied; any other error takes the
// caller's fallback status, and 0 is success.
RegStatus StatusFromErrno(int error, RegStatus otherwise) {
    switch (error) {
        case 0:
            return kRegSuccess;
        case EACCES:
        case EPERM:
        case EROFS:
        case ELOOP:
            return kRegAccessDenied;
        default:
            return otherwise;
    }
}

// Loads the hive as it is on disk now. A missing file is an empty hive.
// *text (may be null) receives the file's bytes.
RegStatus LoadHive(const std::string& file, CRegistryHive* hive, std::string* text = nullptr) {
    std::string bytes;
    int error = ReadWholeFile(file, &bytes, kMaxHiveBytes);
    // A missing file leaves hive as the caller passed it and *text untouched, so a fresh hive
    // stays empty.
    if (error == ENOENT) return kRegSuccess;
    if (error != 0) return StatusFromErrno(error, kRegReadFault);
    hive->Parse(bytes);
    if (text) *text = std::move(bytes);
    return kRegSuccess;
}

// Empty when RegistryFolder is empty; callers test for that before using the path.
std::string HiveFilePath(RegHive hive) {
    std::string folder = RegistryFolder();
    if (folder.empty()) return folder;
    return folder + "/" + RegistryHiveFileName(hive);
}

// Reads without the lock, as every query does.
RegStatus ReadHive(RegHive hive, CRegistryHive* result) {
    if (!ValidHive(hive)) return kRegInvalidParameter;
    std::string file = HiveFilePath(hive);
    if (file.empty()) return kRegPathNotFound;
    return LoadHive(file, result);
}

// A change to a hive: returns its status and sets *changed when the hive must
// be written back.
using HiveChange = std::function<RegStatus(CRegistryHive& hive, bool* changed)>;

RegStatus ChangeHive(RegHive hive, const HiveChange& change) {
    if (!ValidHive(hive)) return kRegInvalidParameter;
    std::string folder = RegistryFolder();
    if (folder.empty()) return kRegPathNotFound;
    // A failure to create the folder that is not permission-like reports kRegPathNotFound.
    int error = MakeFolders(folder, 0700);
    if (error != 0) return StatusFromErrno(error, kRegPathNotFound);
    std::string file = folder + "/" + RegistryHiveFileName(hive);
    CFileLock lock(file + ".lock");
    if (!lock.Held()) return StatusFromErrno(lock.Error(), kRegWriteFault);
    CRegistryHive contents;
    std::string text;
    RegStatus status = LoadHive(file, &contents, &text);
    if (status != kRegSuccess) return status;
    bool changed = false;
    status = change(contents, &changed);
    // An unchanged hive is not written, so a change with nothing to do leaves the file, its times
    // and any damage as they are.
    if (status != kRegSuccess || !changed) return status;
    // What could not be read is dropped by the rewrite: its bytes are kept.
    if (!text.empty()) {
        // The old text is parsed again into a fresh hive because contents already holds the
        // change; HiveTextFault needs the text together with what was read from it.
        CRegistryHive before;
        before.Parse(text);
        if (!HiveTextFault(text, before, RegistryHiveFileName(hive)).empty()) {
            // A failure to keep the copy stops here, before the hive file is replaced.
            error = ReplaceFileContents(file + ".damaged", file + ".damaged.tmp", text);
            if (error != 0) return StatusFromErrno(error, kRegWriteFault);
        }
    }
    // The file is written from the changed hive through file.tmp; Serialize takes the same file
    // name HiveTextFault is given when checking.
    error =
        ReplaceFileContents(file, file + ".tmp", contents.Serialize(RegistryHiveFileName(hive)));
    return StatusFromErrno(error, kRegWriteFault);
}

// A null value name means the default value, stored under the empty name.
const char* NameOrDefault(const char* valueName) { return valueName ? valueName : ""; }

}  // namespace

// A relative XDG_CONFIG_HOME is treated as unset: XDG_CONFIG_HOME=/x gives /x/pathmere, and with
// it unset and home /h the folder is /h/.config/pathmere.
std::string RegistryFolder() {
    std::string base = EnvironmentValue("XDG_CONFIG_HOME");
    if (base.empty() || base[0] != '/') {
        std::string home = HomeFolder();
        if (home.empty()) return std::string();
        base = home + "/.config";
    }
    return base + "/pathmere";
}

const char* RegistryHiveFileName(RegHive hive) {
    switch (hive) {
        case HKEY_CLASSES_ROOT:
            return "HKEY_CLASSES_ROOT.reg";
        case HKEY_CURRENT_USER:
            return "HKEY_CURRENT_USER.reg";
        case HKEY_LOCAL_MACHINE:
            return "HKEY_LOCAL_MACHINE.reg";
    }
    // Reached only for a value outside the enumeration.
    return "invalid.reg";
}

// *path is filled before anything is loaded; an invalid hive or no folder gives "" with an empty
// path, and a missing or empty file has no fault.
std::string RegHiveFault(RegHive hive, std::string* path) {
    const std::string file = ValidHive(hive) ? HiveFilePath(hive) : std::string();
    if (path) *path = file;
    if (file.empty()) return std::string();
    std::string text;
    CRegistryHive contents;
    if (LoadHive(file, &contents, &text) != kRegSuccess) return kRegHiveUnreadable;
    if (text.empty()) return std::string();
    return HiveTextFault(text, contents, RegistryHiveFileName(hive));
}

// The change marks the hive changed without altering it, so ChangeHive runs its whole write path:
// the damaged bytes are kept and the parsed contents written back.
RegStatus RegRewriteHive(RegHive hive) {
    return ChangeHive(hive, [](CRegistryHive&, bool* changed) {
        *changed = true;
        return kRegSuccess;
    });
}

// Existence is checked against the file as it is now; the result holds only the hive and path, so
// the key can be deleted later, and calls that use it then return kRegKeyDeleted.
RegStatus RegOpenKey(const RegKey& parent, const char* subKey, RegKey* result) {
    if (!result) return kRegInvalidParameter;
    CRegistryHive hive;
    RegStatus status = ReadHive(parent.hive, &hive);
    if (status != kRegSuccess) return status;
    std::string path = JoinPath(parent.path, subKey);
    if (!hive.Find(path)) return kRegNotFound;
    result->hive = parent.hive;
    result->path = path;
    return kRegSuccess;
}

RegStatus RegCreateKey(const RegKey& parent, const char* subKey, RegKey* result, bool* created) {
    if (!result) return kRegInvalidParameter;
    std::string path = JoinPath(parent.path, subKey);
    bool isNew = false;
    // The check and the creation run together under the hive lock, so of two concurrent creators
    // only one sees isNew true.
    RegStatus status = ChangeHive(parent.hive, [&](CRegistryHive& hive, bool* changed) {
        // An existing key returns success without *changed, so the file is not rewritten.
        if (hive.Find(path)) return kRegSuccess;
        hive.Create(path);
        isNew = *changed = true;
        return kRegSuccess;
    });
    if (status != kRegSuccess) return status;
    if (created) *created = isNew;
    result->hive = parent.hive;
    result->path = path;
    return kRegSuccess;
}

RegStatus RegQueryValue(const RegKey& key, const char* valueName, uint32_t* type, void* data,
                        uint32_t* size) {
    // data without size is rejected; size without data asks for the length, and with both null
    // only type is filled.
    if (!size && data) return kRegInvalidParameter;
    CRegistryHive hive;
    RegStatus status = ReadHive(key.hive, &hive);
    if (status != kRegSuccess) return status;
    RegistryKeyNode* node = hive.Find(key.path);
    if (!node) return kRegKeyDeleted;
    RegistryValue* value = node->FindValue(NameOrDefault(valueName));
    if (!value) return kRegNotFound;
    // The length must fit the 32-bit size, so a longer value reports kRegReadFault rather than a
    // cut length.
    if (value->data.size() > 0xFFFFFFFFu) return kRegReadFault;
    auto length = static_cast<uint32_t>(value->data.size());
    if (type) *type = value->type;
    if (data) {
        // E.g. a 10-byte value with *size 8 returns kRegMoreData, sets *size to 10 and leaves data
        // untouched.
        if (length > *size) {
            *size = length;
            return kRegMoreData;
        }
        if (length > 0) std::memcpy(data, value->data.data(), length);
    }
    if (size) *size = length;
    return kRegSuccess;
}

RegStatus RegSetValue(const RegKey& key, const char* valueName, uint32_t type, const void* data,
                      uint32_t size) {
    // Null data with size 0 stores an empty value; the view is then built with length 0, so
    // nothing is read through the null pointer.
    if (!data && size > 0) return kRegInvalidParameter;
    std::string_view bytes(static_cast<const char*>(data), data ? size : 0);
    // bytes refers to the caller's buffer, which lives until this returns because ChangeHive runs
    // the lambda before returning.
    return ChangeHive(key.hive, [&](CRegistryHive& hive, bool* changed) {
        RegistryKeyNode* node = hive.Find(key.path);
        // The key must still exist in the file as read under the lock; a value is never set under
        // a missing key.
        if (!node) return kRegKeyDeleted;
        node->SetValue(NameOrDefault(valueName), type, bytes);
        *changed = true;
        return kRegSuccess;
    });
}

RegStatus RegSetDword(const RegKey& key, const char* valueName, uint32_t number) {
    // Stored little-endian whatever the host order: 0x01020304 becomes the bytes 04 03 02 01.
    uint8_t bytes[4] = {static_cast<uint8_t>(number), static_cast<uint8_t>(number >> 8),
                        static_cast<uint8_t>(number >> 16), static_cast<uint8_t>(number >> 24)};
    return RegSetValue(key, valueName, REG_DWORD, bytes, 4);
}

RegStatus RegSetString(const RegKey& key, const char* valueName, const char* text) {
    if (!text) text = "";
    // The length counts the closing zero, so "ab" is stored as 3 bytes.
    return RegSetValue(key, valueName, REG_SZ, text,
                       static_cast<uint32_t>(std::char_traits<char>::length(text) + 1));
}

RegStatus RegDeleteValue(const RegKey& key, const char* valueName) {
    return ChangeHive(key.hive, [&](CRegistryHive& hive, bool* changed) {
        RegistryKeyNode* node = hive.Find(key.path);
        if (!node) return kRegKeyDeleted;
        if (!node->RemoveValue(NameOrDefault(valueName))) return kRegNotFound;
        *changed = true;
        return kRegSuccess;
    });
}

RegStatus RegDeleteKey(const RegKey& parent, const char* subKey) {
    std::string path = JoinPath(parent.path, subKey);
    // An empty joined path names the hive's root, which is refused here.
    if (path.empty()) return kRegInvalidParameter;
    return ChangeHive(parent.hive, [&](CRegistryHive& hive, bool* changed) {
        RegistryKeyNode* node = hive.Find(path);
        if (!node) return kRegNotFound;
        // Checked under the lock on the file as now read, so a value or subkey added elsewhere
        // just before makes the delete fail.
        if (!node->values.empty() || !node->subkeys.empty()) return kRegKeyNotEmpty;
        hive.RemoveTree(path);
        *changed = true;
        return kRegSuccess;
    });
}

RegStatus RegDeleteTree(const RegKey& parent, const char* subKey) {
    std::string path = JoinPath(parent.path, subKey);
    return ChangeHive(parent.hive, [&](CRegistryHive& hive, bool* changed) {
        RegistryKeyNode* node = hive.Find(path);
        if (!node) return kRegNotFound;
        // Equal to the parent's own joined path means subKey added no names; this way even the
        // hive's root is only emptied, never removed.
        if (path == JoinPath(parent.path, nullptr)) {
            // No subkey named: empty the key itself.
            node->values.clear();
            node->subkeys.clear();
        } else {
            hive.RemoveTree(path);
        }
        *changed = true;
        return kRegSuccess;
    });
}

RegStatus RegEnumSubkeys(const RegKey& key, std::vector<std::string>* names) {
    if (!names) return kRegInvalidParameter;
    names->clear();
    CRegistryHive hive;
    RegStatus status = ReadHive(key.hive, &hive);
    if (status != kRegSuccess) return status;
    RegistryKeyNode* node = hive.Find(key.path);
    if (!node) return kRegKeyDeleted;
    // Only the names of direct subkeys are listed, in stored order.
    for (const auto& subkey : node->subkeys) names->push_back(subkey->name);
    return kRegSuccess;
}

RegStatus RegEnumValues(const RegKey& key, std::vector<RegistryValue>* values) {
    if (!values) return kRegInvalidParameter;
    values->clear();
    CRegistryHive hive;
    RegStatus status = ReadHive(key.hive, &hive);
    if (status != kRegSuccess) return status;
    RegistryKeyNode* node = hive.Find(key.path);
    if (!node) return kRegKeyDeleted;
    *values = node->values;
    return kRegSuccess;
}
