// The band interfaces that a toolbar band offers its band site, as Pathmere's
// own abstract classes with identifiers of their own: IInputObject (keyboard
// focus and keys), IDockingWindow (show, close, border) and IDeskBand (band
// information), and the DESKBANDINFO record with its mask bits. IOleWindow,
// the base of IDockingWindow, is in browser/browser_interfaces.h. Host
// programs include this header to drive a Trove; all calls are made on the
// band's user-interface thread.
#pragma once

#include <cstdint>

#include "browser/browser_interfaces.h"
#include "platform/window/window_types.h"

constexpr IID IID_IInputObject = {
    0x37DF1F01, 0x2BCD, 0x4AD6, {0xAB, 0x8E, 0x98, 0x94, 0x9B, 0xA6, 0x77, 0x20}};
constexpr IID IID_IDockingWindow = {
    0xFE543E9E, 0x0C77, 0x4335, {0xA8, 0xD2, 0x45, 0xF1, 0x02, 0x0A, 0x9D, 0x31}};
constexpr IID IID_IDeskBand = {
    0x64139585, 0x8662, 0x4E48, {0x87, 0x95, 0xFF, 0x85, 0xB4, 0xC8, 0x6B, 0x60}};

using COLORREF = uint32_t;

// Which fields of DESKBANDINFO the host asks for (dwMask).
constexpr DWORD DBIM_MINSIZE = 0x0001;
constexpr DWORD DBIM_MAXSIZE = 0x0002;
constexpr DWORD DBIM_INTEGRAL = 0x0004;
constexpr DWORD DBIM_ACTUAL = 0x0008;
constexpr DWORD DBIM_TITLE = 0x0010;
constexpr DWORD DBIM_MODEFLAGS = 0x0020;
constexpr DWORD DBIM_BKCOLOR = 0x0040;

// Mode flags (dwModeFlags).
constexpr DWORD DBIMF_NORMAL = 0x0000;
constexpr DWORD DBIMF_VARIABLEHEIGHT = 0x0008;

constexpr int kBandTitleChars = 256;

// What a band tells its host about itself. The host sets dwMask to the
// fields it wants; the band fills them and may clear bits it does not fill.
struct DESKBANDINFO {
    DWORD dwMask;
    POINT ptMinSize;
    POINT ptMaxSize;
    POINT ptIntegral;
    POINT ptActual;
    OLECHAR wszTitle[kBandTitleChars];  // zero-terminated UTF-16
    DWORD dwModeFlags;
    COLORREF crBkgnd;
};

class IInputObject : public IUnknown {
  public:
    // activate true: take the keyboard focus. message may be null.
    virtual HRESULT UIActivateIO(BOOL activate, MSG* message) = 0;
    // S_OK when the object holds the keyboard focus, else S_FALSE.
    virtual HRESULT HasFocusIO() = 0;
    // Offers a keyboard message: S_OK when the object took it, S_FALSE when
    // the host should handle it (e.g. Tab moves the focus on).
    virtual HRESULT TranslateAcceleratorIO(MSG* message) = 0;

  protected:
    ~IInputObject() = default;
};

class IDockingWindow : public IOleWindow {
  public:
    virtual HRESULT ShowDW(BOOL show) = 0;
    virtual HRESULT CloseDW(DWORD reserved) = 0;
    virtual HRESULT ResizeBorderDW(const RECT* border, IUnknown* site, BOOL reserved) = 0;

  protected:
    ~IDockingWindow() = default;
};

class IDeskBand : public IDockingWindow {
  public:
    virtual HRESULT GetBandInfo(DWORD bandId, DWORD viewMode, DESKBANDINFO* info) = 0;

  protected:
    ~IDeskBand() = default;
};
