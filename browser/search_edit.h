// CSearchEdit: the toolbar's edit box for the search words, a window of the
// class "EDITTROVE" (a superclass of the edit control "EDIT"). While the user
// types it completes the text from the search-term cache g_termCache; it
// tells its owner when it gains or gives up the keyboard focus; Return posts
// the search command (message 0x800) to the toolbar window.
//
// Its handler (ProcessMessage) receives the edit box's own messages and,
// chained from the toolbar, the toolbar's: the edit box's notifications
// arrive at the toolbar window, its parent. Used only on the thread that
// owns the windows.
#pragma once

#include <cstdint>

#include "browser/window_object.h"
#include "platform/com/com_base.h"
#include "services/public_names.h"

// Whoever hosts the edit box and reports its focus to the band site (Trove).
class ISearchFocusOwner {
  public:
    virtual void NotifyFocus(bool hasFocus) = 0;

  protected:
    ~ISearchFocusOwner() = default;
};

// The completion timer: identifier and period.
constexpr UINT_PTR kCompletionTimerId = 1;
constexpr UINT kCompletionTimerMs = 1000;

class CSearchEdit : public CWindowObject {
  public:
    CSearchEdit() = default;
    ~CSearchEdit() override;

    // owner (not counted, may be null) hears of focus changes.
    void SetOwner(ISearchFocusOwner* owner) { m_owner = owner; }

    // Creates the edit box as a child of toolbar: extended style client
    // edge, style child, visible and auto horizontal scroll, position and
    // size 0. Null when it cannot be made.
    HWND Create(HWND toolbar);

    // The edit box's message handler: focus and change notifications (from
    // the edit box, as WM_COMMAND to the toolbar), the completion timer and
    // the menu-popup initialisation. True when handled.
    bool ProcessMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result);

    // The key handling of the band (IInputObject::TranslateAcceleratorIO):
    // Return posts kMessageNextPage to the toolbar and answers S_OK; a
    // key-down allows completion (not for Delete or Backspace); Tab reports
    // the loss of focus and answers S_FALSE; every other message is
    // translated and dispatched (S_OK). E_POINTER for a null message.
    HRESULT TranslateAcceleratorIO(MSG* message);

    int32_t CompletionAllowed() const { return m_completionAllowed; }

  protected:
    bool RouteMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam,
                      LRESULT& result) override;
    LRESULT DefaultMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam) override;

  private:
    // The text changed: complete it from the search-term cache.
    void Complete();
    void NotifyOwner(bool hasFocus);

    ISearchFocusOwner* m_owner = nullptr;
    int32_t m_completionAllowed = 1;
};
