// The built-in controls of the window layer: the toolbar control
// ("ToolbarWindow32", messages in toolbar_control.h) and the single-line edit
// control ("EDIT", messages in edit_control.h). Both classes exist from the
// first use of the layer; InitCommonControls registers again any that was
// unregistered.
#pragma once

#include "platform/window/window_types.h"

constexpr char TOOLBARCLASSNAME[] = "ToolbarWindow32";
constexpr char WC_EDIT[] = "EDIT";

// Registers every built-in control class that is not registered. Any thread.
void InitCommonControls();
