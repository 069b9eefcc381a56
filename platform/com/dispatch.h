// IDispatch, the late-bound calling interface that scripts and browser
// events use, and ITypeInfo, the minimal type description that IDispatch
// hands out: names, dispatch identifiers and help strings of an interface's
// methods. Interface identifiers are Pathmere's own.
#pragma once

#include <cstdint>

#include "platform/com/com_base.h"
#include "platform/com/variant.h"

constexpr IID IID_NULL = {0x00000000, 0x0000, 0x0000, {0, 0, 0, 0, 0, 0, 0, 0}};
constexpr IID IID_IDispatch = {
    0x21B0C9DE, 0x6458, 0x4E44, {0xB9, 0x61, 0xC9, 0x41, 0xC9, 0x6A, 0x9B, 0x58}};
constexpr IID IID_ITypeInfo = {
    0xB2F0D82F, 0x66D2, 0x4EB7, {0xBA, 0x74, 0x99, 0x08, 0x93, 0x5E, 0xFF, 0xC4}};

// Dispatch and type-description result codes, with their usual values.
constexpr HRESULT DISP_E_UNKNOWNINTERFACE = static_cast<HRESULT>(0x80020001u);
constexpr HRESULT DISP_E_PARAMNOTFOUND = static_cast<HRESULT>(0x80020004u);
constexpr HRESULT DISP_E_NONAMEDARGS = static_cast<HRESULT>(0x80020007u);
constexpr HRESULT DISP_E_BADVARTYPE = static_cast<HRESULT>(0x80020008u);
constexpr HRESULT DISP_E_EXCEPTION = static_cast<HRESULT>(0x80020009u);
constexpr HRESULT DISP_E_OVERFLOW = static_cast<HRESULT>(0x8002000Au);
constexpr HRESULT DISP_E_BADINDEX = static_cast<HRESULT>(0x8002000Bu);

class ITypeInfo;

class IDispatch : public IUnknown {
  public:
    // 1 when type information is available through GetTypeInfo, else 0.
    virtual HRESULT GetTypeInfoCount(uint32_t* count) = 0;
    // The type information (index 0 only); the caller releases it.
    virtual HRESULT GetTypeInfo(uint32_t index, LCID lcid, ITypeInfo** info) = 0;
    // Maps a member name (names[0]) and its parameter names (names[1..]) to
    // dispatch identifiers. riid must be IID_NULL.
    virtual HRESULT GetIDsOfNames(REFIID riid, OLECHAR** names, uint32_t count, LCID lcid,
                                  DISPID* ids) = 0;
    // Calls a member by its dispatch identifier. result (may be null)
    // receives the return value, which the caller then owns; argError
    // receives the index in params->rgvarg of an argument that was refused.
    virtual HRESULT Invoke(DISPID id, REFIID riid, LCID lcid, uint16_t flags, DISPPARAMS* params,
                           VARIANT* result, EXCEPINFO* exception, uint32_t* argError) = 0;

  protected:
    ~IDispatch() = default;
};

// The description of one interface. Names compare case-insensitively, as
// script engines expect.
class ITypeInfo : public IUnknown {
  public:
    // The interface identifier described.
    virtual HRESULT GetGuid(GUID* guid) = 0;
    virtual HRESULT GetFuncCount(uint32_t* count) = 0;
    // The dispatch identifier of the index-th method (TYPE_E_ELEMENTNOTFOUND
    // past the end).
    virtual HRESULT GetFuncMemberId(uint32_t index, DISPID* id) = 0;
    // The method's name followed by its parameter names, at most maxNames of
    // them; *count tells how many were stored. The caller frees the strings.
    virtual HRESULT GetNames(DISPID id, BSTR* names, uint32_t maxNames, uint32_t* count) = 0;
    // As IDispatch::GetIDsOfNames: a parameter's identifier is its position.
    virtual HRESULT GetIDsOfNames(OLECHAR** names, uint32_t count, DISPID* ids) = 0;
    // The name and help string of a method, or of the interface itself for
    // MEMBERID_NIL. Either out pointer may be null; the caller frees them.
    virtual HRESULT GetDocumentation(DISPID id, BSTR* name, BSTR* helpString) = 0;

  protected:
    ~ITypeInfo() = default;
};
