// Invoke plumbing: a small dual object serves IKiv's dispatch side through
// the type library helpers and supplies only a switch over its identifiers.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "services/identifiers.h"
#include "services/type_library.h"
#include "support/com_test_util.h"

namespace {

// A dual object whose dispatch side is routed by TypeLibInvoke from the type library description
// of IID_IKiv; the lambda in Invoke is the only place that decides what each identifier does, and
// m_calls counts how often it runs, so tests can show that refused calls never got that far.
class CFakeKiv : public IDispatch {
  public:
    // IUnknown (the object lives on the test's stack).
    HRESULT QueryInterface(REFIID riid, void** object) override {
        // A null out pointer is refused before anything is written; otherwise *object is cleared
        // first, so an unanswered interface leaves the caller holding null.
        if (!object) return E_POINTER;
        *object = nullptr;
        // The three answered interfaces all get the same IDispatch pointer, because the object has
        // a single vtable.
        if (riid != IID_IUnknown && riid != IID_IDispatch && riid != IID_IKiv) return E_NOINTERFACE;
        *object = static_cast<IDispatch*>(this);
        return S_OK;
    }
    // Both counts are constants and Release never deletes, so any number of AddRef and Release
    // calls leaves the object alive for the fixture's lifetime.
    ULONG AddRef() override { return 2; }
    ULONG Release() override { return 1; }

    HRESULT GetTypeInfoCount(uint32_t* count) override { return TypeLibGetTypeInfoCount(count); }
    // The locale is ignored; the index is passed on so the helper decides which indexes exist.
    HRESULT GetTypeInfo(uint32_t index, LCID, ITypeInfo** info) override {
        return TypeLibGetTypeInfo(IID_IKiv, index, info);
    }
    HRESULT GetIDsOfNames(REFIID riid, OLECHAR** names, uint32_t count, LCID,
                          DISPID* ids) override {
        // The tests look up "GET_VERSION", "get_version" and "GetStatus" alike, so the helper's
        // name matching ignores case.
        return TypeLibGetIDsOfNames(IID_IKiv, riid, names, count, ids);
    }
    // TypeLibInvoke checks flags, named arguments, count and types against the IID_IKiv
    // description before the lambda runs; the lambda only sees arguments already converted through
    // CDispatchArgs.
    HRESULT Invoke(DISPID id, REFIID riid, LCID, uint16_t flags, DISPPARAMS* params,
                   VARIANT* result, EXCEPINFO*, uint32_t* argError) override {
        return TypeLibInvoke(IID_IKiv, id, riid, flags, params, result, argError,
                             [this](DISPID method, CDispatchArgs& args) -> HRESULT {
                                 // Counts only calls that passed every check;
                                 // WrongArgumentsAreRefusedBeforeTheMethodRuns expects it to stay
                                 // 0.
                                 ++m_calls;
                                 switch (method) {
                                     case kDispIdGetVersion:
                                         *args.RetvalBstr() = AsciiToBstr("1.00");
                                         return S_OK;
                                     case kDispIdGetCacheTerms:
                                         *args.RetvalLong() = m_terms;
                                         return S_OK;
                                     case kDispIdSetCacheTerms:
                                         // InLong(0) is the first argument in call order, already
                                         // converted: text " -7 " arrives as -7, and a
                                         // by-reference long is read through its pointer.
                                         m_terms = args.InLong(0);
                                         return S_OK;
                                     case kDispIdGetSearchCacheTerm:
                                         // Index 1 gives "dogs", and -1 gives "outofrange".
                                         return GetTerm(args.InLong(0), args.RetvalBstr());
                                     case kDispIdDeleteSearchTerm:
                                         // A null BSTR reaches here as null and Narrow turns it
                                         // into "", which is what InArgumentsReachTheMethod
                                         // expects.
                                         m_deleted.push_back(Narrow(args.InBstr(0)));
                                         return S_OK;
                                     case kDispIdGetStatus:
                                         // Fails after making its string: the string must not leak.
                                         *args.RetvalBstr() = AsciiToBstr("half done");
                                         // The test expects the caller's result to stay VT_EMPTY,
                                         // so on failure the helper frees this string instead of
                                         // handing it over.
                                         return E_FAIL;
                                 }
                                 // Identifiers the type library knows but this switch does not,
                                 // such as the one named clear_page_cache, end here.
                                 return E_NOTIMPL;
                             });
    }

    // Indexes from 0 to 1 pick from kTerms and anything else gives a placeholder; it always
    // returns S_OK.
    HRESULT GetTerm(int32_t index, BSTR* term) {
        static const char* const kTerms[] = {"cats", "dogs"};
        *term = AsciiToBstr(index >= 0 && index < 2 ? kTerms[index] : "outofrange");
        return S_OK;
    }

    // Starts at 100 so tests can check that a refused set_cache_terms left it unchanged.
    int32_t m_terms = 100;
    int m_calls = 0;
    // Deleted terms as narrow text, in call order.
    std::vector<std::string> m_deleted;
};

// Calls a method by name with the given arguments (first argument first) the
// way a script engine does: look the name up, pass the arguments last first.
class DispatchTest : public ::testing::Test {
  protected:
    // Clears each argument kept by Call, freeing the BSTRs that TextArg made; by-reference
    // variants leave their pointees to the test.
    ~DispatchTest() override {
        for (VARIANT& v : m_args) VariantClear(&v);
    }

    HRESULT Call(const char* name, std::vector<VARIANT> args, VARIANT* result,
                 uint16_t flags = DISPATCH_METHOD) {
        // Widens each char on its own, which is right only for ASCII names.
        std::u16string wide(name, name + std::char_traits<char>::length(name));
        OLECHAR* names[] = {wide.data()};
        DISPID id = 0;
        // LCID 1033; a failed lookup returns at once, before any argument is kept.
        HRESULT hr = m_object.GetIDsOfNames(IID_NULL, names, 1, 1033, &id);
        if (FAILED(hr)) return hr;
        // The shallow copies kept here are what the destructor frees, once; reversed holds the
        // same pointers and is never cleared.
        for (VARIANT& v : args) m_args.push_back(v);  // freed with the test
        // IDispatch passes arguments last first: for call arguments {a, b}, rgvarg is {b, a}.
        std::vector<VARIANT> reversed(args.rbegin(), args.rend());
        DISPPARAMS params = {reversed.data(), nullptr, static_cast<uint32_t>(reversed.size()), 0};
        // Reset to 999 so a test can tell whether the helper wrote an argument index.
        m_argError = 999;
        return m_object.Invoke(id, IID_NULL, 1033, flags, &params, result, nullptr, &m_argError);
    }

    CFakeKiv m_object;
    std::vector<VARIANT> m_args;
    uint32_t m_argError = 999;
};

TEST_F(DispatchTest, OutValuesReachTheCallersVariant) {
    VARIANT result;
    VariantInit(&result);
    ASSERT_EQ(Call("GET_VERSION", {}, &result), S_OK);
    EXPECT_EQ(result.vt, VT_BSTR);
    EXPECT_EQ(Narrow(result.bstrVal), "1.00");
    VariantClear(&result);

    // For get_cache_terms, DISPATCH_METHOD combined with DISPATCH_PROPERTYGET is accepted.
    ASSERT_EQ(Call("get_cache_terms", {}, &result, DISPATCH_METHOD | DISPATCH_PROPERTYGET), S_OK);
    EXPECT_EQ(result.vt, VT_I4);
    EXPECT_EQ(result.lVal, 100);

    // Without a result variant the string is freed by the call.
    EXPECT_EQ(Call("get_version", {}, nullptr), S_OK);
}

TEST_F(DispatchTest, InArgumentsReachTheMethod) {
    VARIANT result;
    VariantInit(&result);
    ASSERT_EQ(Call("set_cache_terms", {LongArg(42)}, &result), S_OK);
    EXPECT_EQ(m_object.m_terms, 42);
    // A method with no return value leaves the result VT_EMPTY.
    EXPECT_EQ(result.vt, VT_EMPTY);

    ASSERT_EQ(Call("get_search_cache_term", {LongArg(1)}, &result), S_OK);
    EXPECT_EQ(Narrow(result.bstrVal), "dogs");
    VariantClear(&result);
    ASSERT_EQ(Call("get_search_cache_term", {LongArg(-1)}, &result), S_OK);
    EXPECT_EQ(Narrow(result.bstrVal), "outofrange");
    VariantClear(&result);

    ASSERT_EQ(Call("delete_search_term", {TextArg("cats")}, nullptr), S_OK);
    VARIANT nullText;
    VariantInit(&nullText);
    nullText.vt = VT_BSTR;  // a null BSTR is the empty string
    ASSERT_EQ(Call("delete_search_term", {nullText}, nullptr), S_OK);
    EXPECT_EQ(m_object.m_deleted, (std::vector<std::string>{"cats", ""}));
}

TEST_F(DispatchTest, IntegersAndTextConvertWhereTheValueAllows) {
    struct Case {
        const char* text;
        HRESULT expected;
        int32_t terms;
    };
    // "2147483648" is one past the largest int32_t, so it overflows; the minimum is written as
    // -2147483647 - 1 because 2147483648 alone does not fit an int.
    const Case cases[] = {
        {"30", S_OK, 30},
        {" -7 ", S_OK, -7},
        {"+2147483647", S_OK, 2147483647},
        {"-2147483648", S_OK, -2147483647 - 1},
        {"2147483648", DISP_E_OVERFLOW, 0},
        {"99999999999999999999", DISP_E_OVERFLOW, 0},
        {"", DISP_E_TYPEMISMATCH, 0},
        {"-", DISP_E_TYPEMISMATCH, 0},
        {"12abc", DISP_E_TYPEMISMATCH, 0},
        {"1 2", DISP_E_TYPEMISMATCH, 0},
    };
    for (const Case& c : cases) {
        // Reset, so a refused case shows as 0, since the method never ran.
        m_object.m_terms = 0;
        EXPECT_EQ(Call("set_cache_terms", {TextArg(c.text)}, nullptr), c.expected) << c.text;
        EXPECT_EQ(m_object.m_terms, c.terms) << c.text;
    }
    // A number passed for a text parameter arrives as its decimal text.
    ASSERT_EQ(Call("delete_search_term", {LongArg(-15)}, nullptr), S_OK);
    EXPECT_EQ(m_object.m_deleted, std::vector<std::string>{"-15"});
}

// A VT_BYREF|VT_I4 argument is read through plVal, and a VT_BYREF|VT_VARIANT argument through
// pvarVal down to the VT_I4 inside.
TEST_F(DispatchTest, ByReferenceArgumentsAreRead) {
    int32_t number = 77;
    VARIANT inner = LongArg(5);
    VARIANT byRefLong, byRefVariant;
    VariantInit(&byRefLong);
    byRefLong.vt = VT_BYREF | VT_I4;
    byRefLong.plVal = &number;
    VariantInit(&byRefVariant);
    byRefVariant.vt = VT_BYREF | VT_VARIANT;
    byRefVariant.pvarVal = &inner;
    ASSERT_EQ(Call("set_cache_terms", {byRefLong}, nullptr), S_OK);
    EXPECT_EQ(m_object.m_terms, 77);
    ASSERT_EQ(Call("set_cache_terms", {byRefVariant}, nullptr), S_OK);
    EXPECT_EQ(m_object.m_terms, 5);

    BSTR text = AsciiToBstr("mice");
    VARIANT byRefText;
    VariantInit(&byRefText);
    byRefText.vt = VT_BYREF | VT_BSTR;
    byRefText.pbstrVal = &text;
    ASSERT_EQ(Call("delete_search_term", {byRefText}, nullptr), S_OK);
    EXPECT_EQ(m_object.m_deleted, std::vector<std::string>{"mice"});
    // The by-reference variant does not own text, so the test frees it.
    SysFreeString(text);
}

TEST_F(DispatchTest, WrongArgumentsAreRefusedBeforeTheMethodRuns) {
    VARIANT result;
    VariantInit(&result);
    // A preset value that refused calls must not touch.
    result.vt = VT_I4;
    result.lVal = 1234;  // left as it is when the call is refused

    // Counts must match exactly: missing, extra, or any argument given to a method that takes
    // none.
    EXPECT_EQ(Call("set_cache_terms", {}, &result), DISP_E_BADPARAMCOUNT);
    EXPECT_EQ(Call("set_cache_terms", {LongArg(1), LongArg(2)}, &result), DISP_E_BADPARAMCOUNT);
    EXPECT_EQ(Call("get_version", {LongArg(1)}, &result), DISP_E_BADPARAMCOUNT);

    VARIANT boolean;
    VariantInit(&boolean);
    boolean.vt = VT_BOOL;
    boolean.boolVal = VARIANT_TRUE;
    EXPECT_EQ(Call("set_cache_terms", {boolean}, &result), DISP_E_TYPEMISMATCH);
    // 0 is the refused argument's place in rgvarg, here the only one.
    EXPECT_EQ(m_argError, 0u);
    VARIANT empty;
    VariantInit(&empty);
    EXPECT_EQ(Call("delete_search_term", {empty}, &result), DISP_E_TYPEMISMATCH);
    VARIANT missing;
    VariantInit(&missing);
    missing.vt = VT_ERROR;
    missing.scode = DISP_E_PARAMNOTFOUND;
    // VT_ERROR with DISP_E_PARAMNOTFOUND marks an omitted argument, and this parameter is not
    // optional.
    EXPECT_EQ(Call("delete_search_term", {missing}, &result), DISP_E_PARAMNOTOPTIONAL);
    VARIANT danglingRef;
    VariantInit(&danglingRef);
    danglingRef.vt = VT_BYREF | VT_I4;
    // A by-reference long with a null pointer is refused rather than read.
    EXPECT_EQ(Call("set_cache_terms", {danglingRef}, &result), DISP_E_TYPEMISMATCH);

    // Property access is not a method call.
    EXPECT_EQ(Call("get_version", {}, &result, DISPATCH_PROPERTYGET), DISP_E_MEMBERNOTFOUND);
    EXPECT_EQ(Call("set_cache_terms", {LongArg(3)}, &result, DISPATCH_PROPERTYPUT),
              DISP_E_MEMBERNOTFOUND);

    // None of the refused calls reached the method or changed the result.
    EXPECT_EQ(m_object.m_calls, 0);
    EXPECT_EQ(m_object.m_terms, 100);
    EXPECT_EQ(result.vt, VT_I4);
    EXPECT_EQ(result.lVal, 1234);
}

// A method with two [in] parameters: arguments arrive last first, and a
// refused one is named by its place in rgvarg.
TEST(DispatchInvoke, ParametersAreTakenFromTheEndOfTheArgumentArray) {
    // A method with identifier 7 taking a long and then a text.
    static const MethodDesc kMethods[] = {
        {7, "rename", 2, {{"index", ParamKind::InLong}, {"text", ParamKind::InBstr}}},
    };
    const InterfaceDesc iface = {&IID_IKiv, "ITwo", "", true, kMethods, 1};
    ASSERT_EQ(kMethods[0].InCount(), 2u);

    VARIANT args[2] = {TextArg("second"), LongArg(9)};  // reverse order: text, then index
    DISPPARAMS params = {args, nullptr, 2, 0};
    int32_t index = 0;
    std::string text;
    HRESULT hr = DispatchInvoke(iface, 7, IID_NULL, DISPATCH_METHOD, &params, nullptr, nullptr,
                                [&](DISPID, CDispatchArgs& a) {
                                    index = a.InLong(0);
                                    text = Narrow(a.InBstr(1));
                                    return S_OK;
                                });
    EXPECT_EQ(hr, S_OK);
    EXPECT_EQ(index, 9);
    EXPECT_EQ(text, "second");

    // The same values in call order do not fit: "second" is no number.
    std::swap(args[0], args[1]);
    uint32_t argError = 999;
    hr = DispatchInvoke(iface, 7, IID_NULL, DISPATCH_METHOD, &params, nullptr, &argError,
                        [](DISPID, CDispatchArgs&) { return S_OK; });
    EXPECT_EQ(hr, DISP_E_TYPEMISMATCH);
    // 1 names the refused text's place in rgvarg, not its place in call order.
    EXPECT_EQ(argError, 1u);
    // Clears both variants, freeing the BSTR made by TextArg.
    for (VARIANT& v : args) VariantClear(&v);
}

TEST_F(DispatchTest, CallsThatCannotBeRoutedAreRefused) {
    DISPPARAMS none = {nullptr, nullptr, 0, 0};
    // Identifier 2 names no method of IKiv.
    EXPECT_EQ(m_object.Invoke(2, IID_NULL, 0, DISPATCH_METHOD, &none, nullptr, nullptr, nullptr),
              DISP_E_MEMBERNOTFOUND);
    // The interface argument must be IID_NULL; any other value is refused.
    EXPECT_EQ(m_object.Invoke(1, IID_IKiv, 0, DISPATCH_METHOD, &none, nullptr, nullptr, nullptr),
              DISP_E_UNKNOWNINTERFACE);
    DISPID named = 0;
    VARIANT arg = LongArg(1);
    // One argument with a named identifier, which these methods do not accept.
    DISPPARAMS withNames = {&arg, &named, 1, 1};
    EXPECT_EQ(m_object.Invoke(kDispIdSetCacheTerms, IID_NULL, 0, DISPATCH_METHOD, &withNames,
                              nullptr, nullptr, nullptr),
              DISP_E_NONAMEDARGS);
    // No argument record at all counts as no arguments.
    VARIANT result;
    VariantInit(&result);
    EXPECT_EQ(m_object.Invoke(kDispIdGetVersion, IID_NULL, 0, DISPATCH_METHOD, nullptr, &result,
                              nullptr, nullptr),
              S_OK);
    EXPECT_EQ(Narrow(result.bstrVal), "1.00");
    VariantClear(&result);
    // Only the last call reached the method.
    EXPECT_EQ(m_object.m_calls, 1);
}

TEST_F(DispatchTest, FailingMethodLeavesTheResultAndLeaksNothing) {
    VARIANT result;
    VariantInit(&result);
    // GetStatus fails after making its string; the result must stay empty.
    EXPECT_EQ(Call("GetStatus", {}, &result), E_FAIL);
    EXPECT_EQ(result.vt, VT_EMPTY);
    // Methods the object does not implement report what its switch says.
    EXPECT_EQ(Call("clear_page_cache", {}, &result), E_NOTIMPL);
}

}  // namespace
