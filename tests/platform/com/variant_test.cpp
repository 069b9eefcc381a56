// VARIANT ownership: what VariantClear frees and releases, what it leaves,
// and copies that own their own contents. Leaks show under the sanitizer build.
#include "platform/com/variant.h"

#include <gtest/gtest.h>

#include "support/com_test_util.h"

namespace {

TEST(Variant, ClearFreesStringsAndReleasesInterfaces) {
    VARIANT text = TextArg("some text");
    ASSERT_NE(text.bstrVal, nullptr);
    EXPECT_EQ(VariantClear(&text), S_OK);
    EXPECT_EQ(text.vt, VT_EMPTY);

    CCountedUnknown object;
    object.AddRef();
    VARIANT unknown;
    VariantInit(&unknown);
    unknown.vt = VT_UNKNOWN;
    unknown.punkVal = &object;
    EXPECT_EQ(VariantClear(&unknown), S_OK);
    EXPECT_EQ(object.References(), 1u);
    EXPECT_EQ(unknown.vt, VT_EMPTY);

    // A null string and a null interface are cleared without harm.
    VARIANT empty;
    VariantInit(&empty);
    empty.vt = VT_BSTR;
    EXPECT_EQ(VariantClear(&empty), S_OK);
    empty.vt = VT_DISPATCH;
    EXPECT_EQ(VariantClear(&empty), S_OK);
}

TEST(Variant, ClearLeavesByReferenceValuesToTheirOwner) {
    BSTR owned = AsciiToBstr("still mine");
    VARIANT reference;
    VariantInit(&reference);
    reference.vt = VT_BYREF | VT_BSTR;
    reference.pbstrVal = &owned;
    EXPECT_EQ(VariantClear(&reference), S_OK);
    EXPECT_EQ(Narrow(owned), "still mine");
    SysFreeString(owned);
}

TEST(Variant, UnknownTypeTagIsRefusedAndLeftAlone) {
    VARIANT odd;
    VariantInit(&odd);
    odd.vt = 5;  // a floating-point type tag outside the supported subset
    EXPECT_EQ(VariantClear(&odd), DISP_E_BADVARTYPE);
    EXPECT_EQ(odd.vt, 5);
}

TEST(Variant, CopyOwnsItsOwnStringAndReference) {
    VARIANT source = TextArg("copied");
    VARIANT copy;
    VariantInit(&copy);
    ASSERT_EQ(VariantCopy(&copy, &source), S_OK);
    EXPECT_EQ(copy.vt, VT_BSTR);
    EXPECT_NE(copy.bstrVal, source.bstrVal);
    EXPECT_EQ(Narrow(copy.bstrVal), "copied");
    VariantClear(&source);
    EXPECT_EQ(Narrow(copy.bstrVal), "copied");

    // Copying over a variant that holds a string frees that string first.
    CCountedUnknown object;
    VARIANT unknown;
    VariantInit(&unknown);
    unknown.vt = VT_UNKNOWN;
    unknown.punkVal = &object;
    ASSERT_EQ(VariantCopy(&copy, &unknown), S_OK);
    EXPECT_EQ(object.References(), 2u);
    VariantClear(&copy);
    EXPECT_EQ(object.References(), 1u);
}

}  // namespace
