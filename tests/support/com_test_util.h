// Helpers for the COM tests: BSTRs from and to ASCII text, variants built in
// one line, and a counted IUnknown that reports its releases.
#pragma once

#include <string>

#include "platform/com/dispatch.h"
#include "platform/com/type_description.h"

inline std::string Narrow(BSTR text) {
    std::string out;
    for (uint32_t i = 0; i < SysStringLen(text); ++i) out.push_back(static_cast<char>(text[i]));
    return out;
}

inline VARIANT LongArg(int32_t value) {
    VARIANT v;
    VariantInit(&v);
    v.vt = VT_I4;
    v.lVal = value;
    return v;
}

// A VT_BSTR variant that owns a new string; free with VariantClear.
inline VARIANT TextArg(const char* text) {
    VARIANT v;
    VariantInit(&v);
    v.vt = VT_BSTR;
    v.bstrVal = AsciiToBstr(text);
    return v;
}

class CCountedUnknown : public IUnknown {
  public:
    HRESULT QueryInterface(REFIID riid, void** object) override {
        if (!object) return E_POINTER;
        *object = nullptr;
        if (riid != IID_IUnknown) return E_NOINTERFACE;
        *object = this;
        AddRef();
        return S_OK;
    }
    ULONG AddRef() override { return ++m_references; }
    ULONG Release() override { return --m_references; }
    ULONG References() const { return m_references; }

  private:
    ULONG m_references = 1;
};
