// Calls an object's methods the way the status page's script does: by name,
// through IDispatch::GetIDsOfNames and then IDispatch::Invoke as a method.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "platform/com/dispatch.h"
#include "support/com_test_util.h"

class ScriptCaller {
  public:
    explicit ScriptCaller(IDispatch* object) : m_object(object) {}

    // Calls name with the arguments in call order (the caller's variants are
    // cleared afterwards). result (may be null) receives the return value.
    // exception (may be null) receives what a refusing method says.
    HRESULT Call(const char* name, std::vector<VARIANT> args = {}, VARIANT* result = nullptr,
                 EXCEPINFO* exception = nullptr) {
        std::u16string wide(name, name + std::char_traits<char>::length(name));
        OLECHAR* names[] = {wide.data()};
        DISPID id = 0;
        HRESULT hr = m_object->GetIDsOfNames(IID_NULL, names, 1, 1033, &id);
        if (SUCCEEDED(hr)) {
            std::reverse(args.begin(), args.end());
            DISPPARAMS params{args.data(), nullptr, static_cast<uint32_t>(args.size()), 0};
            uint32_t argError = 0;
            hr = m_object->Invoke(id, IID_NULL, 1033, DISPATCH_METHOD, &params, result, exception,
                                  &argError);
        }
        for (VARIANT& v : args) VariantClear(&v);
        return hr;
    }

    // A method that returns a long.
    int32_t Long(const char* name, std::vector<VARIANT> args = {}) {
        VARIANT result;
        VariantInit(&result);
        EXPECT_EQ(Call(name, std::move(args), &result), S_OK) << name;
        EXPECT_EQ(result.vt, VT_I4) << name;
        return result.vt == VT_I4 ? result.lVal : -12345;
    }

    // A method that returns a string, as ASCII text.
    std::string Text(const char* name, std::vector<VARIANT> args = {}) {
        VARIANT result;
        VariantInit(&result);
        EXPECT_EQ(Call(name, std::move(args), &result), S_OK) << name;
        EXPECT_EQ(result.vt, VT_BSTR) << name;
        std::string text = result.vt == VT_BSTR ? Narrow(result.bstrVal) : "<not a string>";
        VariantClear(&result);
        return text;
    }

    // A method without a return value.
    void Run(const char* name, std::vector<VARIANT> args = {}) {
        VARIANT result;
        VariantInit(&result);
        EXPECT_EQ(Call(name, std::move(args), &result), S_OK) << name;
        EXPECT_EQ(result.vt, VT_EMPTY) << name;
    }

    // A method that refuses its arguments: DISP_E_EXCEPTION, and the
    // exception's description as ASCII text.
    std::string Refusal(const char* name, std::vector<VARIANT> args = {}) {
        EXCEPINFO exception{};
        EXPECT_EQ(Call(name, std::move(args), nullptr, &exception), DISP_E_EXCEPTION) << name;
        std::string text = exception.bstrDescription ? Narrow(exception.bstrDescription) : "";
        SysFreeString(exception.bstrDescription);
        return text;
    }

  private:
    IDispatch* m_object;
};
