// Calls on the scripting object by name (see kiv_client.h).
#include "apps/common/kiv_client.h"

#include <cstdio>
#include <vector>

#include "platform/bstr_text.h"
#include "platform/text_codec.h"
#include "services/public_names.h"

namespace {

// Passed to both GetIDsOfNames and Invoke, so the name lookup and the call use the same locale.
constexpr LCID kEnglishLocale = 1033;

}  // namespace

bool CKivClient::Create(CModule& module, std::string* error) {
    // On failure m_kiv stays empty; Invoke uses m_kiv without a check, so every call below needs a
    // successful Create first.
    HRESULT hr = module.CreateObject(CLSID_Kiv, IID_IDispatch, m_kiv.ReceiveVoid());
    if (!m_kiv.Obtained(hr)) {
        *error = "the module gave no scripting object (Kiv): " + ResultCodeText(hr);
        return false;
    }
    return true;
}

bool CKivClient::Invoke(const char* method, VARIANT* arguments, uint32_t count, VARIANT* result,
                        std::string* error) {
    std::u16string name = Utf8ToUtf16(method);
    // names points into name's buffer, so name must live until GetIDsOfNames returns.
    OLECHAR* names[1] = {name.data()};
    DISPID id = DISPID_UNKNOWN;
    HRESULT hr = m_kiv->GetIDsOfNames(IID_NULL, names, 1, kEnglishLocale, &id);
    if (FAILED(hr)) {
        *error =
            std::string("the scripting object has no method ") + method + ": " + ResultCodeText(hr);
        return false;
    }
    // Dispatch arguments go last first.
    std::vector<VARIANT> reversed(arguments, arguments + count);
    // Call order (a, b, c) with count 3 gives reversed = (c, b, a).
    for (uint32_t i = 0; i < count; ++i) reversed[i] = arguments[count - 1 - i];
    // With no arguments the array pointer is null, not a pointer to an empty vector.
    DISPPARAMS params{count ? reversed.data() : nullptr, nullptr, count, 0};
    uint32_t argError = 0;
    // Zeroed so the text fields stay null unless the object fills them; SysFreeString does nothing
    // for null.
    EXCEPINFO exception{};
    hr = m_kiv->Invoke(id, IID_NULL, kEnglishLocale, DISPATCH_METHOD, &params, result, &exception,
                       &argError);
    // A refused argument: the object's own message says what it takes.
    const std::string refusal =
        exception.bstrDescription ? BstrToUtf8(exception.bstrDescription) : "";
    SysFreeString(exception.bstrDescription);
    SysFreeString(exception.bstrSource);
    SysFreeString(exception.bstrHelpFile);
    // A DISP_E_EXCEPTION without a description falls through to the generic message with the
    // result code.
    if (hr == DISP_E_EXCEPTION && !refusal.empty()) {
        *error = refusal;
        return false;
    }
    if (FAILED(hr)) {
        *error = std::string("the scripting object's ") + method + " failed: " + ResultCodeText(hr);
        return false;
    }
    return true;
}

bool CKivClient::CallLong(const char* method, int32_t* result, std::string* error) {
    VARIANT value;
    VariantInit(&value);
    if (!Invoke(method, nullptr, 0, &value, error)) return false;
    // Only VT_I4 is taken; another numeric type such as VT_I2 still counts as "gave no number",
    // and VariantClear frees whatever came back.
    bool ok = value.vt == VT_I4;
    if (ok) *result = value.lVal;
    VariantClear(&value);
    if (!ok) *error = std::string("the scripting object's ") + method + " gave no number";
    return ok;
}

bool CKivClient::CallText(const char* method, std::string* result, std::string* error) {
    VARIANT value;
    VariantInit(&value);
    if (!Invoke(method, nullptr, 0, &value, error)) return false;
    bool ok = value.vt == VT_BSTR;
    if (ok) *result = BstrToUtf8(value.bstrVal);
    VariantClear(&value);
    if (!ok) *error = std::string("the scripting object's ") + method + " gave no text";
    return ok;
}

bool CKivClient::CallTextOfLong(const char* method, int32_t argument, std::string* result,
                                std::string* error) {
    VARIANT arg;
    VariantInit(&arg);
    arg.vt = VT_I4;
    arg.lVal = argument;
    VARIANT value;
    VariantInit(&value);
    // arg holds a plain number, so it needs no clearing afterwards.
    if (!Invoke(method, &arg, 1, &value, error)) return false;
    bool ok = value.vt == VT_BSTR;
    if (ok) *result = BstrToUtf8(value.bstrVal);
    VariantClear(&value);
    if (!ok) *error = std::string("the scripting object's ") + method + " gave no text";
    return ok;
}

bool CKivClient::CallWithLong(const char* method, int32_t argument, std::string* error) {
    VARIANT arg;
    VariantInit(&arg);
    arg.vt = VT_I4;
    arg.lVal = argument;
    return Invoke(method, &arg, 1, nullptr, error);
}

bool CKivClient::CallWithText(const char* method, const std::string& argument, std::string* error) {
    VARIANT arg;
    VariantInit(&arg);
    arg.vt = VT_BSTR;
    arg.bstrVal = BstrFromUtf8(argument);
    bool ok = Invoke(method, &arg, 1, nullptr, error);
    // Frees the BSTR made above whether or not the call succeeded.
    VariantClear(&arg);
    return ok;
}

bool CKivClient::Call(const char* method, std::string* error) {
    return Invoke(method, nullptr, 0, nullptr, error);
}
