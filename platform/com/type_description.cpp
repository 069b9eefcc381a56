// Look-ups over the compiled-in type description tables.
#include "platform/com/type_description.h"

// Counts only InLong and InBstr entries and stops at kMaxMethodParams even when paramCount is
// larger, so a bad count never reads past params; {InBstr, OutRetvalLong} gives 1.
uint32_t MethodDesc::InCount() const {
    uint32_t count = 0;
    for (uint32_t i = 0; i < paramCount && i < kMaxMethodParams; ++i)
        if (params[i].kind == ParamKind::InLong || params[i].kind == ParamKind::InBstr) ++count;
    return count;
}

// Only the last parameter is checked, since a retval comes last; a paramCount of 0 or above
// kMaxMethodParams gives false before params is indexed.
bool MethodDesc::HasRetval() const {
    return paramCount > 0 && paramCount <= kMaxMethodParams &&
           (params[paramCount - 1].kind == ParamKind::OutRetvalLong ||
            params[paramCount - 1].kind == ParamKind::OutRetvalBstr);
}

bool NameMatches(const OLECHAR* name, const char* asciiName) {
    if (!name || !asciiName) return false;
    for (;; ++name, ++asciiName) {
        char16_t a = *name;
        // Going through unsigned char stops bytes above 0x7F from sign-extending, so they widen to
        // code units 0x80 to 0xFF.
        auto b = static_cast<char16_t>(static_cast<unsigned char>(*asciiName));
        if (a >= u'A' && a <= u'Z') a = static_cast<char16_t>(a - u'A' + u'a');
        if (b >= u'A' && b <= u'Z') b = static_cast<char16_t>(b - u'A' + u'a');
        if (a != b) return false;
        // a equals b here, so a terminator means both strings ended together; a shorter string
        // meets a terminator against a nonzero unit and fails above.
        if (a == 0) return true;
    }
}

// A linear scan in table order, so when two entries have the same name the first one wins.
const MethodDesc* FindMethodByName(const InterfaceDesc& iface, const OLECHAR* name) {
    for (uint32_t i = 0; i < iface.methodCount; ++i)
        if (NameMatches(name, iface.methods[i].name)) return &iface.methods[i];
    return nullptr;
}

const MethodDesc* FindMethodById(const InterfaceDesc& iface, DISPID id) {
    for (uint32_t i = 0; i < iface.methodCount; ++i)
        if (iface.methods[i].id == id) return &iface.methods[i];
    return nullptr;
}

const InterfaceDesc* FindInterface(const TypeLibraryDesc& library, REFIID iid) {
    for (uint32_t i = 0; i < library.interfaceCount; ++i)
        if (*library.interfaces[i].iid == iid) return &library.interfaces[i];
    return nullptr;
}

const CoclassDesc* FindCoclass(const TypeLibraryDesc& library, REFCLSID clsid) {
    for (uint32_t i = 0; i < library.coclassCount; ++i)
        if (*library.coclasses[i].clsid == clsid) return &library.coclasses[i];
    return nullptr;
}

BSTR AsciiToBstr(const char* text) {
    if (!text) return nullptr;
    uint32_t length = 0;
    while (text[length]) ++length;
    // Given no source, SysAllocStringLen returns an unfilled buffer of length units plus a
    // terminator, which the loop fills; an empty text gives a zero-length BSTR, not null.
    BSTR result = SysAllocStringLen(nullptr, length);
    if (!result) return nullptr;
    for (uint32_t i = 0; i < length; ++i)
        result[i] = static_cast<OLECHAR>(static_cast<unsigned char>(text[i]));
    return result;
}
