// Registration of the built-in control classes.
#include "platform/window/common_controls.h"

#include "platform/window/builtin_controls.h"
#include "platform/window/gdi_objects.h"
#include "platform/window/window_class.h"
#include "platform/window/window_messages.h"

// Built afresh on each call. Both classes take double clicks and have no background brush; they
// differ in procedure, cursor and name.
std::vector<WNDCLASS> BuiltInWindowClasses() {
    return {
        WNDCLASS{CS_DBLCLKS, ToolbarControlProc, 0, 0, nullptr, nullptr,
                 LoadCursor(nullptr, IDC_ARROW), nullptr, nullptr, TOOLBARCLASSNAME},
        WNDCLASS{CS_DBLCLKS, EditControlProc, 0, 0, nullptr, nullptr,
                 LoadCursor(nullptr, IDC_IBEAM), nullptr, nullptr, WC_EDIT},
    };
}

// Each call goes through both classes, and a failed registration is not reported.
void InitCommonControls() {
    // RegisterClass refuses a class that is still registered.
    for (const WNDCLASS& builtIn : BuiltInWindowClasses()) RegisterClass(&builtIn);
}
