// IClassFactory: the class object through which a served class's objects
// are created.
#pragma once

#include "platform/com/com_base.h"

constexpr IID IID_IClassFactory = {
    0x3F5E6075, 0xAD46, 0x4A86, {0xA3, 0x29, 0x33, 0x5D, 0x3C, 0x2E, 0xDE, 0x51}};

class IClassFactory : public IUnknown {
  public:
    // Creates an object (aggregated when outer is given) and asks it for
    // riid; *object is set to null first.
    virtual HRESULT CreateInstance(IUnknown* outer, REFIID riid, void** object) = 0;
    // Adds (lock true) or removes one count on the module lock.
    virtual HRESULT LockServer(BOOL lock) = 0;

  protected:
    ~IClassFactory() = default;
};
