// IObjectSafety: how an object scripted by a web page declares which of its
// interfaces are safe for untrusted callers and untrusted data, and the
// persistence interfaces whose safety it may be asked about.
#pragma once

#include <cstdint>

#include "platform/com/com_base.h"

constexpr IID IID_IObjectSafety = {
    0xEC7228DB, 0x6D78, 0x4DDF, {0xAB, 0x54, 0x0E, 0x45, 0x1F, 0xF3, 0x27, 0x7B}};
constexpr IID IID_IPersistStreamInit = {
    0xCABAF2BC, 0xD57F, 0x46B5, {0x83, 0xD1, 0x14, 0xF3, 0x1D, 0x0C, 0x91, 0xFA}};
constexpr IID IID_IPersistStorage = {
    0x94C92382, 0x42A3, 0x4E6A, {0x9E, 0xA2, 0xE9, 0xBC, 0x53, 0xF8, 0xAF, 0xB8}};
constexpr IID IID_IPersistPropertyBag = {
    0x5D6097E9, 0xA552, 0x4882, {0xA6, 0xD2, 0xC6, 0x98, 0x0E, 0x92, 0x08, 0x96}};

constexpr uint32_t INTERFACESAFE_FOR_UNTRUSTED_CALLER = 0x1;
constexpr uint32_t INTERFACESAFE_FOR_UNTRUSTED_DATA = 0x2;

class IObjectSafety : public IUnknown {
  public:
    virtual HRESULT GetInterfaceSafetyOptions(REFIID riid, uint32_t* supportedOptions,
                                              uint32_t* enabledOptions) = 0;
    virtual HRESULT SetInterfaceSafetyOptions(REFIID riid, uint32_t optionSetMask,
                                              uint32_t enabledOptions) = 0;

  protected:
    ~IObjectSafety() = default;
};
