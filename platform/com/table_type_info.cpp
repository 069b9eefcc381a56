// ITypeInfo over a compiled-in InterfaceDesc.
#include "platform/com/table_type_info.h"

// Answers IUnknown and ITypeInfo with the same pointer; any other identifier leaves *object null.
HRESULT CTableTypeInfo::QueryInterface(REFIID riid, void** object) {
    if (!object) return E_POINTER;
    *object = nullptr;
    if (riid != IID_IUnknown && riid != IID_ITypeInfo) return E_NOINTERFACE;
    *object = static_cast<ITypeInfo*>(this);
    AddRef();
    return S_OK;
}

ULONG CTableTypeInfo::AddRef() { return ++m_references; }

ULONG CTableTypeInfo::Release() {
    ULONG left = --m_references;
    return left;  // the owner frees the object, never its last client
}

HRESULT CTableTypeInfo::GetGuid(GUID* guid) {
    if (!guid) return E_POINTER;
    *guid = *m_description.iid;
    return S_OK;
}

HRESULT CTableTypeInfo::GetFuncCount(uint32_t* count) {
    if (!count) return E_POINTER;
    *count = m_description.methodCount;
    return S_OK;
}

HRESULT CTableTypeInfo::GetFuncMemberId(uint32_t index, DISPID* id) {
    if (!id) return E_POINTER;
    if (index >= m_description.methodCount) return TYPE_E_ELEMENTNOTFOUND;
    *id = m_description.methods[index].id;
    return S_OK;
}

HRESULT CTableTypeInfo::GetNames(DISPID id, BSTR* names, uint32_t maxNames, uint32_t* count) {
    // names may be null only with maxNames 0, which still checks that the member exists.
    if (!count || (!names && maxNames > 0)) return E_POINTER;
    *count = 0;
    const MethodDesc* method = FindMethodById(m_description, id);
    if (!method) return TYPE_E_ELEMENTNOTFOUND;
    uint32_t stored = 0;
    // Position 0 is the method name, position i the (i-1)-th params entry; the loop stops at
    // maxNames. Example: two parameters with maxNames 2 store the name and the first parameter's
    // name, count 2.
    for (uint32_t i = 0; i <= method->paramCount && stored < maxNames; ++i) {
        const char* text = i == 0 ? method->name : method->params[i - 1].name;
        BSTR name = AsciiToBstr(text);
        // On failure the stored strings are freed and nulled, leaving *count at 0.
        if (!name) {
            for (uint32_t j = 0; j < stored; ++j) {
                SysFreeString(names[j]);
                names[j] = nullptr;
            }
            return E_OUTOFMEMORY;
        }
        names[stored++] = name;
    }
    *count = stored;
    return S_OK;
}

HRESULT CTableTypeInfo::GetIDsOfNames(OLECHAR** names, uint32_t count, DISPID* ids) {
    if (!names || !ids || count == 0) return E_INVALIDARG;
    // Every slot starts as DISPID_UNKNOWN, so names that match nothing stay marked even when
    // others match.
    for (uint32_t i = 0; i < count; ++i) ids[i] = DISPID_UNKNOWN;
    const MethodDesc* method = FindMethodByName(m_description, names[0]);
    // An unknown member name fails the whole call; parameter names are not looked at.
    if (!method) return DISP_E_UNKNOWNNAME;
    ids[0] = method->id;
    HRESULT hr = S_OK;
    for (uint32_t i = 1; i < count; ++i) {
        for (uint32_t p = 0; p < method->paramCount; ++p) {
            if (NameMatches(names[i], method->params[p].name)) {
                ids[i] = static_cast<DISPID>(p);
                break;
            }
        }
        // An unmatched parameter name sets DISP_E_UNKNOWNNAME but the loop goes on, so matched
        // names still get their positions.
        if (ids[i] == DISPID_UNKNOWN) hr = DISP_E_UNKNOWNNAME;
    }
    return hr;
}

HRESULT CTableTypeInfo::GetDocumentation(DISPID id, BSTR* name, BSTR* helpString) {
    const char* nameText;
    const char* helpText;
    if (id == MEMBERID_NIL) {
        nameText = m_description.name;
        helpText = m_description.helpString;
    } else {
        const MethodDesc* method = FindMethodById(m_description, id);
        if (!method) return TYPE_E_ELEMENTNOTFOUND;
        nameText = method->name;
        helpText = nullptr;  // methods carry no help strings
    }
    // Both copies exist before either out pointer is written, so a failure writes neither and
    // frees the name copy.
    BSTR nameCopy = nullptr, helpCopy = nullptr;
    if (name && !(nameCopy = AsciiToBstr(nameText))) return E_OUTOFMEMORY;
    if (helpString && helpText && !(helpCopy = AsciiToBstr(helpText))) {
        SysFreeString(nameCopy);
        return E_OUTOFMEMORY;
    }
    if (name) *name = nameCopy;
    // With no help text, *helpString receives null, which as a BSTR stands for the empty string.
    if (helpString) *helpString = helpCopy;
    return S_OK;
}
