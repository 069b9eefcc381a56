// IObjectWithSite: lets a container hand an object its site (the browser
// window hosting it, or the page that scripts it).
#pragma once

#include "platform/com/com_base.h"

constexpr IID IID_IObjectWithSite = {
    0xCE68A65C, 0x9906, 0x44AF, {0x9D, 0xAD, 0x1F, 0x6E, 0x45, 0x2C, 0x87, 0x9C}};

class IObjectWithSite : public IUnknown {
  public:
    // Keeps site (one reference; the previous site is released). Null clears.
    virtual HRESULT SetSite(IUnknown* site) = 0;
    // Asks the kept site for riid.
    virtual HRESULT GetSite(REFIID riid, void** site) = 0;

  protected:
    ~IObjectWithSite() = default;
};
