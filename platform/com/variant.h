// VARIANT and the dispatch call records: the subset of automation types that
// Pathmere's dispatch interfaces pass (empty, 32-bit integers, booleans,
// BSTR strings, interface pointers, error codes, and by-reference integers,
// strings and variants for out values), with the usual numeric type tags.
#pragma once

#include <cstdint>

#include "platform/com/com_base.h"

class IDispatch;

using VARTYPE = uint16_t;
using VARIANT_BOOL = int16_t;
using DISPID = int32_t;
using LCID = uint32_t;
using SCODE = int32_t;

constexpr VARIANT_BOOL VARIANT_TRUE = -1;
constexpr VARIANT_BOOL VARIANT_FALSE = 0;

constexpr VARTYPE VT_EMPTY = 0;
constexpr VARTYPE VT_NULL = 1;
constexpr VARTYPE VT_I4 = 3;
constexpr VARTYPE VT_BSTR = 8;
constexpr VARTYPE VT_DISPATCH = 9;
constexpr VARTYPE VT_ERROR = 10;
constexpr VARTYPE VT_BOOL = 11;
constexpr VARTYPE VT_VARIANT = 12;
constexpr VARTYPE VT_UNKNOWN = 13;
constexpr VARTYPE VT_BYREF = 0x4000;

// A tagged value. Owned contents: a VT_BSTR string is freed and a
// VT_DISPATCH / VT_UNKNOWN pointer released by VariantClear; VT_BYREF values
// point at storage the variant does not own.
struct VARIANT {
    VARTYPE vt;
    uint16_t wReserved1;
    uint16_t wReserved2;
    uint16_t wReserved3;
    union {
        int32_t lVal;
        VARIANT_BOOL boolVal;
        SCODE scode;
        BSTR bstrVal;
        IUnknown* punkVal;
        IDispatch* pdispVal;
        int32_t* plVal;
        BSTR* pbstrVal;
        VARIANT* pvarVal;
        void* byref;
    };
};
using VARIANTARG = VARIANT;

// Makes the variant VT_EMPTY without looking at what it held.
void VariantInit(VARIANT* v);
// Frees what the variant owns and makes it VT_EMPTY. DISP_E_BADVARTYPE (and
// the variant untouched) for a type tag outside the subset above.
HRESULT VariantClear(VARIANT* v);
// Clears dest, then makes it a copy of source: strings are duplicated and
// interface pointers get a reference of their own.
HRESULT VariantCopy(VARIANT* dest, const VARIANT* source);

// Dispatch call arguments: rgvarg holds cArgs values in reverse order (the
// last argument first); named arguments are not used by Pathmere's methods.
struct DISPPARAMS {
    VARIANTARG* rgvarg;
    DISPID* rgdispidNamedArgs;
    uint32_t cArgs;
    uint32_t cNamedArgs;
};

// Filled by a method that raises an exception; Pathmere's methods report by
// result code only, so it is never filled in.
struct EXCEPINFO {
    uint16_t wCode;
    uint16_t wReserved;
    BSTR bstrSource;
    BSTR bstrDescription;
    BSTR bstrHelpFile;
    uint32_t dwHelpContext;
    void* pvReserved;
    void* pfnDeferredFillIn;
    SCODE scode;
};

constexpr uint16_t DISPATCH_METHOD = 0x1;
constexpr uint16_t DISPATCH_PROPERTYGET = 0x2;
constexpr uint16_t DISPATCH_PROPERTYPUT = 0x4;
constexpr uint16_t DISPATCH_PROPERTYPUTREF = 0x8;

constexpr DISPID DISPID_UNKNOWN = -1;
constexpr DISPID DISPID_VALUE = 0;
constexpr DISPID DISPID_PROPERTYPUT = -3;
constexpr DISPID MEMBERID_NIL = -1;
