// Stock drawing objects and system cursors: fixed objects whose addresses
// serve as handles.
#include "platform/window/gdi_objects.h"

// Stock handles point at these objects; each one holds the index of its own array slot.
struct GdiObject {
    int stockIndex;
};

struct CursorObject {
    uintptr_t name;
};

namespace {

constexpr int kStockObjectCount = 20;

// The objects live for the whole process, so one index always gives the same handle.
GdiObject g_stockObjects[kStockObjectCount] = {{0},  {1},  {2},  {3},  {4},  {5},  {6},
                                               {7},  {8},  {9},  {10}, {11}, {12}, {13},
                                               {14}, {15}, {16}, {17}, {18}, {19}};
CursorObject g_arrowCursor{32512};
CursorObject g_beamCursor{32513};

}  // namespace

HGDIOBJ GetStockObject(int index) {
    if (index < 0 || index >= kStockObjectCount) return nullptr;
    return &g_stockObjects[index];
}

// Names are compared as pointer values, so only the two integer resource names match and any
// string name gives nullptr; a non-null instance always fails.
HCURSOR LoadCursor(HINSTANCE instance, LPCSTR name) {
    if (instance) return nullptr;
    if (name == IDC_ARROW) return &g_arrowCursor;
    if (name == IDC_IBEAM) return &g_beamCursor;
    return nullptr;
}
