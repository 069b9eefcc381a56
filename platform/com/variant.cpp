// VariantInit, VariantClear and VariantCopy for the supported subset.
#include "platform/com/variant.h"

#include "platform/com/dispatch.h"

namespace {

// VT_BYREF is accepted only over VT_I4, VT_BSTR, VT_BOOL or VT_VARIANT; VT_BYREF alone, or any
// other flag combined with a type, is rejected.
bool SupportedType(VARTYPE vt) {
    if (vt & VT_BYREF) {
        VARTYPE base = vt & ~VT_BYREF;
        return base == VT_I4 || base == VT_BSTR || base == VT_BOOL || base == VT_VARIANT;
    }
    switch (vt) {
        case VT_EMPTY:
        case VT_NULL:
        case VT_I4:
        case VT_BSTR:
        case VT_DISPATCH:
        case VT_ERROR:
        case VT_BOOL:
        case VT_UNKNOWN:
            return true;
        default:
            return false;
    }
}

}  // namespace

void VariantInit(VARIANT* v) {
    if (!v) return;
    v->vt = VT_EMPTY;
    v->wReserved1 = v->wReserved2 = v->wReserved3 = 0;
    v->byref = nullptr;
}

HRESULT VariantClear(VARIANT* v) {
    if (!v) return E_INVALIDARG;
    if (!SupportedType(v->vt)) return DISP_E_BADVARTYPE;
    switch (v->vt) {
        case VT_BSTR:
            SysFreeString(v->bstrVal);
            break;
        case VT_UNKNOWN:
            if (v->punkVal) v->punkVal->Release();
            break;
        case VT_DISPATCH:
            if (v->pdispVal) v->pdispVal->Release();
            break;
        default:
            break;  // plain numbers and by-reference values own nothing
    }
    // Resetting to VT_EMPTY means a second clear frees nothing twice.
    VariantInit(v);
    return S_OK;
}

HRESULT VariantCopy(VARIANT* dest, const VARIANT* source) {
    if (!dest || !source) return E_INVALIDARG;
    if (!SupportedType(source->vt)) return DISP_E_BADVARTYPE;
    // Without this check, clearing dest would free the very string, or release the very pointer,
    // that is about to be copied.
    if (dest == source) return S_OK;
    HRESULT hr = VariantClear(dest);
    if (FAILED(hr)) return hr;
    // A bitwise copy is made first, and then only owned contents are duplicated; by-reference
    // pointers and null strings or interfaces are copied as they are.
    VARIANT copy = *source;
    if (copy.vt == VT_BSTR && source->bstrVal) {
        copy.bstrVal = SysAllocStringLen(source->bstrVal, SysStringLen(source->bstrVal));
        // dest was already cleared above, so on this failure it is left VT_EMPTY.
        if (!copy.bstrVal) return E_OUTOFMEMORY;
    } else if (copy.vt == VT_UNKNOWN && copy.punkVal) {
        copy.punkVal->AddRef();
    } else if (copy.vt == VT_DISPATCH && copy.pdispVal) {
        copy.pdispVal->AddRef();
    }
    *dest = copy;
    return S_OK;
}
