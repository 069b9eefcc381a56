// Registry scripts: a declared tree of keys and values that registering
// writes and unregistering removes, with a removal rule per key.
//
//   kRemoved   written when registering; when unregistering, its subkeys are
//              handled first, then the values the script names are deleted,
//              and the key itself only if nothing else is left in it.
//   kForce     deleted with all its contents when unregistering, and
//              replaced (deleted, then written afresh) when registering.
//   kNoRemove  a key other software writes under too ("CLSID", the key path
//              to "Browser Helper Objects"): written when registering, never
//              deleted; only its subkeys are handled when unregistering.
//
// A key's name may be a backslash-separated path (for kNoRemove paths).
// Texts may hold the placeholder %MODULE% (the module file's full path) and
// %MODULE_FOLDER%, replaced when the script runs. Safe for concurrent use
// (every registry call is self-contained).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/com/com_base.h"
#include "platform/registry.h"

enum class ScriptKeyRule : uint8_t { kRemoved, kForce, kNoRemove };

struct ScriptValue {
    std::string name;  // "" is the default value
    uint32_t type = REG_SZ;
    std::string data;  // REG_SZ: the text (its closing zero is added)
};

struct ScriptKey {
    std::string name;
    ScriptKeyRule rule = ScriptKeyRule::kRemoved;
    std::vector<ScriptValue> values;
    std::vector<ScriptKey> subkeys;
};

// One top-level key of a script and the hive it lies in.
struct ScriptEntry {
    RegHive hive = HKEY_CLASSES_ROOT;
    ScriptKey key;
};

struct RegistryScript {
    std::vector<ScriptEntry> entries;
};

// Where a script runs: the module file that %MODULE% stands for.
struct ScriptContext {
    std::string modulePath;
    std::string moduleFolder;
};

// Registering stops at the first failing registry call and returns it;
// unregistering goes through the whole script and returns the first failure
// (keys and values that are already gone are no failure). Registry status
// codes become HRESULTs with HresultFromRegStatus.
HRESULT RegisterScript(const RegistryScript& script, const ScriptContext& context);
HRESULT UnregisterScript(const RegistryScript& script);

// 0 -> S_OK; any other status s -> 0x80070000 | s.
HRESULT HresultFromRegStatus(RegStatus status);
