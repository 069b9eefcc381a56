// Argument checking, conversion and result hand-over for DispatchInvoke.
#include "platform/com/dispatch_invoker.h"

#include <cstdio>
#include <limits>

namespace {

// Follows one level of VT_BYREF | VT_VARIANT, as script engines pass
// variables by reference.
const VARIANT* Unwrap(const VARIANT& argument) {
    // The referenced VARIANT may be null; each caller turns that into DISP_E_TYPEMISMATCH.
    if (argument.vt == (VT_BYREF | VT_VARIANT)) return argument.pvarVal;
    return &argument;
}

bool IsSpace(OLECHAR c) { return c == u' ' || c == u'\t'; }

// Decimal text (spaces around it, an optional sign) to a 32-bit integer.
HRESULT TextToLong(BSTR text, int32_t* out) {
    // A null BSTR has length 0 and ends at the empty-text mismatch without reading text.
    uint32_t length = SysStringLen(text);
    uint32_t i = 0;
    while (i < length && IsSpace(text[i])) ++i;
    while (length > i && IsSpace(text[length - 1])) --length;
    bool negative = false;
    if (i < length && (text[i] == u'-' || text[i] == u'+')) negative = text[i++] == u'-';
    // Empty, blank or sign-only text is no number.
    if (i == length) return DISP_E_TYPEMISMATCH;
    int64_t value = 0;
    bool overflow = false;
    for (; i < length; ++i) {
        if (text[i] < u'0' || text[i] > u'9') return DISP_E_TYPEMISMATCH;
        // Digits accumulate only while the value is at most 2^32, far inside int64_t; later digits
        // are still checked but only flag overflow. Example: "-2147483648" builds 2147483648,
        // negates to the int32_t minimum and passes.
        if (value <= (int64_t{1} << 32))
            value = value * 10 + (text[i] - u'0');
        else
            overflow = true;
    }
    if (negative) value = -value;
    if (overflow || value < std::numeric_limits<int32_t>::min() ||
        value > std::numeric_limits<int32_t>::max())
        return DISP_E_OVERFLOW;
    *out = static_cast<int32_t>(value);
    return S_OK;
}

BSTR LongToText(int32_t number) {
    // Sixteen chars hold the longest result, "-2147483648", and its terminator.
    char text[16];
    std::snprintf(text, sizeof text, "%d", number);
    return AsciiToBstr(text);
}

HRESULT MissingOrMismatch(const VARIANT& value) {
    // VT_ERROR with DISP_E_PARAMNOTFOUND marks an omitted argument.
    return (value.vt == VT_ERROR && value.scode == DISP_E_PARAMNOTFOUND) ? DISP_E_PARAMNOTOPTIONAL
                                                                         : DISP_E_TYPEMISMATCH;
}

}  // namespace

// Fills a CDispatchArgs from the caller's arguments; a friend of it.
class CDispatchCall {
  public:
    // Accepts a 32-bit integer, direct or by reference, or text that parses as one.
    static HRESULT TakeLong(const VARIANT& argument, CDispatchArgs& args, uint32_t index) {
        const VARIANT* value = Unwrap(argument);
        if (!value) return DISP_E_TYPEMISMATCH;
        switch (value->vt) {
            case VT_I4:
                args.m_longs[index] = value->lVal;
                return S_OK;
            case VT_BYREF | VT_I4:
                if (!value->plVal) return DISP_E_TYPEMISMATCH;
                args.m_longs[index] = *value->plVal;
                return S_OK;
            case VT_BSTR:
                return TextToLong(value->bstrVal, &args.m_longs[index]);
            case VT_BYREF | VT_BSTR:
                if (!value->pbstrVal) return DISP_E_TYPEMISMATCH;
                return TextToLong(*value->pbstrVal, &args.m_longs[index]);
            default:
                return MissingOrMismatch(*value);
        }
    }

    // Passed-in strings are borrowed, so m_ownsBstr stays false; an integer becomes new text that
    // the call owns and frees.
    static HRESULT TakeBstr(const VARIANT& argument, CDispatchArgs& args, uint32_t index) {
        const VARIANT* value = Unwrap(argument);
        if (!value) return DISP_E_TYPEMISMATCH;
        int32_t number;
        switch (value->vt) {
            case VT_BSTR:
                args.m_bstrs[index] = value->bstrVal;
                return S_OK;
            case VT_BYREF | VT_BSTR:
                if (!value->pbstrVal) return DISP_E_TYPEMISMATCH;
                args.m_bstrs[index] = *value->pbstrVal;
                return S_OK;
            case VT_I4:
                number = value->lVal;
                break;
            case VT_BYREF | VT_I4:
                if (!value->plVal) return DISP_E_TYPEMISMATCH;
                number = *value->plVal;
                break;
            default:
                return MissingOrMismatch(*value);
        }
        args.m_bstrs[index] = LongToText(number);
        if (!args.m_bstrs[index]) return E_OUTOFMEMORY;
        args.m_ownsBstr[index] = true;
        return S_OK;
    }

    static void HandOver(const MethodDesc& method, CDispatchArgs& args, VARIANT* result) {
        if (!result) return;  // the destructor frees an unwanted string
        // The result starts empty, so a method without [out, retval] hands back VT_EMPTY.
        VariantInit(result);
        if (!method.HasRetval()) return;
        // The [out, retval] parameter is last in the description; its kind picks VT_I4 or VT_BSTR.
        if (method.params[method.paramCount - 1].kind == ParamKind::OutRetvalLong) {
            result->vt = VT_I4;
            result->lVal = args.m_retvalLong;
        } else {
            result->vt = VT_BSTR;
            result->bstrVal = args.m_retvalBstr;
            // Clearing the slot passes the string to the caller; otherwise the destructor would
            // free it.
            args.m_retvalBstr = nullptr;
        }
    }
};

CDispatchArgs::~CDispatchArgs() {
    // Frees only converted strings and a retval string not handed over, such as one stored by a
    // failed call.
    for (uint32_t i = 0; i < kMaxMethodParams; ++i)
        if (m_ownsBstr[i]) SysFreeString(m_bstrs[i]);
    SysFreeString(m_retvalBstr);
}

int32_t CDispatchArgs::InLong(uint32_t index) const {
    return index < kMaxMethodParams ? m_longs[index] : 0;
}

BSTR CDispatchArgs::InBstr(uint32_t index) const {
    return index < kMaxMethodParams ? m_bstrs[index] : nullptr;
}

HRESULT DispatchInvoke(const InterfaceDesc& iface, DISPID id, REFIID riid, uint16_t flags,
                       const DISPPARAMS* params, VARIANT* result, uint32_t* argError,
                       const DispatchMethodCall& call) {
    if (riid != IID_NULL) return DISP_E_UNKNOWNINTERFACE;
    const MethodDesc* method = FindMethodById(iface, id);
    // Any flags containing DISPATCH_METHOD pass, so METHOD together with PROPERTYGET is accepted.
    if (!method || !(flags & DISPATCH_METHOD)) return DISP_E_MEMBERNOTFOUND;
    uint32_t argCount = params ? params->cArgs : 0;
    // Named arguments are refused before the count is checked, so a call with both faults reports
    // DISP_E_NONAMEDARGS.
    if (params && params->cNamedArgs > 0) return DISP_E_NONAMEDARGS;
    // There are no optional parameters: the count must equal the [in] count exactly.
    if (argCount != method->InCount()) return DISP_E_BADPARAMCOUNT;
    if (argCount > 0 && !params->rgvarg) return E_INVALIDARG;

    CDispatchArgs args;
    for (uint32_t i = 0; i < argCount; ++i) {
        // Arguments arrive last first: parameter i is rgvarg[argCount - 1 - i].
        uint32_t slot = argCount - 1 - i;
        // With two arguments, parameter 0 reads rgvarg[1], and refusing it reports 1 through
        // argError.
        const VARIANT& argument = params->rgvarg[slot];
        // Every parameter that is not InLong is taken as a BSTR.
        HRESULT hr = method->params[i].kind == ParamKind::InLong
                         ? CDispatchCall::TakeLong(argument, args, i)
                         : CDispatchCall::TakeBstr(argument, args, i);
        // Returning here lets args' destructor free strings converted for earlier parameters;
        // result stays untouched.
        if (FAILED(hr)) {
            if (argError) *argError = slot;
            return hr;
        }
    }
    HRESULT hr = call(id, args);
    // A failed call hands nothing over; any string it stored is freed with args.
    if (SUCCEEDED(hr)) CDispatchCall::HandOver(*method, args, result);
    return hr;
}

HRESULT DispatchGetIDsOfNames(ITypeInfo& typeInfo, REFIID riid, OLECHAR** names, uint32_t count,
                              DISPID* ids) {
    // Only IID_NULL is accepted; the lookup itself is the type description's.
    if (riid != IID_NULL) return DISP_E_UNKNOWNINTERFACE;
    return typeInfo.GetIDsOfNames(names, count, ids);
}
