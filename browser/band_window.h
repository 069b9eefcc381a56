// CBandWindow: the band's invisible window, a child of the band site's host
// window, whose class is registered privately under a generated unique name.
// It holds the toolbar (CToolbarWindow), which holds the edit box; creating
// the band window creates both. Its messages go to its own handler (window
// creation) and then to the toolbar's handler chain, so the toolbar's button
// commands, which the toolbar control sends to the band window, reach the
// toolbar.
//
// Used only on the thread that owns the windows.
#pragma once

#include "browser/toolbar_window.h"

class CBandWindow : public CWindowObject {
  public:
    CBandWindow() = default;
    // Destroys the band window (and so the toolbar and the edit box) if it
    // exists, then the toolbar object.
    ~CBandWindow() override;

    // Makes the band window a child of host over host's whole client area:
    // creates it (and so the toolbar and the edit box) the first time; when
    // it exists already, moves it under host and resizes it and the toolbar
    // instead of making a second set of windows. False when the toolbar
    // window does not exist afterwards.
    bool Create(HWND host);

    CToolbarWindow& Toolbar() { return m_toolbar; }

    // The generated name of the band window's class ("Pathmere.Band:N").
    static const char* ClassName();

  protected:
    bool RouteMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam,
                      LRESULT& result) override;

  private:
    CToolbarWindow m_toolbar;
};
