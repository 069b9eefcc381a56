// PENDING: the band interface the toolbar session uses, until the module's
// own declaration lands with the toolbar band; then this file goes and the
// module's header is included instead.
#pragma once

#include "platform/com/com_base.h"
#include "platform/window/window_types.h"

constexpr IID IID_IInputObject = {0x00000000, 0x0000, 0x0000, {0, 0, 0, 0, 0, 0, 0, 0x01}};

class IInputObject : public IUnknown {
  public:
    virtual HRESULT UIActivateIO(BOOL activate, MSG* message) = 0;
    virtual HRESULT HasFocusIO() = 0;
    virtual HRESULT TranslateAcceleratorIO(MSG* message) = 0;

  protected:
    ~IInputObject() = default;
};
