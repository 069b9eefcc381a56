// Compiled-in type descriptions: plain constant tables naming a type
// library's interfaces, their methods with dispatch identifiers and
// parameters, and its coclasses. A module describes its library once with
// these records (Pathmere's is host/type_library.cpp); CTableTypeInfo and the
// dispatch invoker serve IDispatch from them. All records are immutable and
// may be read from any thread.
#pragma once

#include <cstdint>

#include "platform/com/com_base.h"
#include "platform/com/variant.h"

// The parameter shapes Pathmere's methods use.
enum class ParamKind : uint8_t {
    InLong,         // [in] long
    InBstr,         // [in] BSTR
    OutRetvalLong,  // [out, retval] long*
    OutRetvalBstr,  // [out, retval] BSTR*
};

struct ParamDesc {
    const char* name;
    ParamKind kind;
};

constexpr uint32_t kMaxMethodParams = 2;

// A method: its [in] parameters come first, at most one [out, retval] last.
struct MethodDesc {
    DISPID id;
    const char* name;
    uint32_t paramCount;
    ParamDesc params[kMaxMethodParams];

    // The number of [in] parameters (the arguments a caller passes).
    uint32_t InCount() const;
    bool HasRetval() const;
};

struct InterfaceDesc {
    const IID* iid;
    const char* name;
    const char* helpString;
    bool dual;  // derived from IDispatch and callable both ways
    const MethodDesc* methods;
    uint32_t methodCount;
};

struct CoclassDesc {
    const CLSID* clsid;
    const char* name;
    const char* helpString;
    const IID* defaultInterface;
};

struct TypeLibraryDesc {
    const GUID* libid;
    const char* name;
    const char* helpString;
    uint16_t majorVersion;
    uint16_t minorVersion;
    LCID lcid;
    const InterfaceDesc* interfaces;
    uint32_t interfaceCount;
    const CoclassDesc* coclasses;
    uint32_t coclassCount;
};

// Whether a UTF-16 name equals an ASCII name, ignoring the case of ASCII
// letters. A null name equals nothing.
bool NameMatches(const OLECHAR* name, const char* asciiName);

// The method whose name matches (case-insensitively), or null.
const MethodDesc* FindMethodByName(const InterfaceDesc& iface, const OLECHAR* name);
// The method with that dispatch identifier, or null.
const MethodDesc* FindMethodById(const InterfaceDesc& iface, DISPID id);

const InterfaceDesc* FindInterface(const TypeLibraryDesc& library, REFIID iid);
const CoclassDesc* FindCoclass(const TypeLibraryDesc& library, REFCLSID clsid);

// A new BSTR holding an ASCII text widened to UTF-16 (null for null).
BSTR AsciiToBstr(const char* text);
