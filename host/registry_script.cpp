// Running registry scripts in register and unregister mode.
#include "host/registry_script.h"

namespace {

std::string Expand(const std::string& text, const ScriptContext& context) {
    std::string out;
    size_t at = 0;
    while (at < text.size()) {
        if (text.compare(at, 15, "%MODULE_FOLDER%") == 0) {
            out += context.moduleFolder;
            at += 15;
        } else if (text.compare(at, 8, "%MODULE%") == 0) {
            out += context.modulePath;
            at += 8;
        } else {
            out.push_back(text[at++]);
        }
    }
    return out;
}

bool IsGone(RegStatus status) { return status == kRegNotFound; }

RegStatus WriteValue(const RegKey& key, const ScriptValue& value, const ScriptContext& context) {
    if (value.type == REG_SZ) {
        return RegSetString(key, value.name.c_str(), Expand(value.data, context).c_str());
    }
    return RegSetValue(key, value.name.c_str(), value.type, value.data.data(),
                       static_cast<uint32_t>(value.data.size()));
}

RegStatus WriteKey(const RegKey& parent, const ScriptKey& key, const ScriptContext& context) {
    if (key.rule == ScriptKeyRule::kForce) {
        const RegStatus deleted = RegDeleteTree(parent, key.name.c_str());
        if (deleted != kRegSuccess && !IsGone(deleted)) return deleted;
    }
    RegKey opened;
    RegStatus status = RegCreateKey(parent, key.name.c_str(), &opened);
    if (status != kRegSuccess) return status;
    for (const ScriptValue& value : key.values) {
        status = WriteValue(opened, value, context);
        if (status != kRegSuccess) return status;
    }
    for (const ScriptKey& subkey : key.subkeys) {
        status = WriteKey(opened, subkey, context);
        if (status != kRegSuccess) return status;
    }
    return kRegSuccess;
}

// Removes what the script wrote below parent; returns the first failure.
RegStatus RemoveKey(const RegKey& parent, const ScriptKey& key) {
    if (key.rule == ScriptKeyRule::kForce) {
        const RegStatus deleted = RegDeleteTree(parent, key.name.c_str());
        return IsGone(deleted) ? kRegSuccess : deleted;
    }
    RegKey opened;
    RegStatus status = RegOpenKey(parent, key.name.c_str(), &opened);
    if (status != kRegSuccess) return IsGone(status) ? kRegSuccess : status;
    RegStatus first = kRegSuccess;
    for (const ScriptKey& subkey : key.subkeys) {
        status = RemoveKey(opened, subkey);
        if (first == kRegSuccess) first = status;
    }
    if (key.rule == ScriptKeyRule::kNoRemove) return first;
    for (const ScriptValue& value : key.values) {
        status = RegDeleteValue(opened, value.name.c_str());
        if (first == kRegSuccess && !IsGone(status)) first = status;
    }
    status = RegDeleteKey(parent, key.name.c_str());
    if (first == kRegSuccess && status != kRegKeyNotEmpty && !IsGone(status)) first = status;
    return first;
}

}  // namespace

HRESULT HresultFromRegStatus(RegStatus status) {
    if (status == kRegSuccess) return S_OK;
    return static_cast<HRESULT>(0x80070000u | (static_cast<uint32_t>(status) & 0xFFFFu));
}

HRESULT RegisterScript(const RegistryScript& script, const ScriptContext& context) {
    for (const ScriptEntry& entry : script.entries) {
        const RegStatus status = WriteKey(RegKey(entry.hive), entry.key, context);
        if (status != kRegSuccess) return HresultFromRegStatus(status);
    }
    return S_OK;
}

HRESULT UnregisterScript(const RegistryScript& script) {
    RegStatus first = kRegSuccess;
    for (const ScriptEntry& entry : script.entries) {
        const RegStatus status = RemoveKey(RegKey(entry.hive), entry.key);
        if (first == kRegSuccess) first = status;
    }
    return HresultFromRegStatus(first);
}
