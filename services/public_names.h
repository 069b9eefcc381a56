// What a program that hosts the module needs to know of it besides its
// exports (host/host_exports.h) and the browser interfaces it implements
// (browser/browser_interfaces.h, browser/band_interfaces.h): the class and
// interface identifiers, the private messages of the toolbar window and the
// class names it finds the module's windows by.
#pragma once

#include "platform/window/window_types.h"
#include "services/identifiers.h"

// Private messages of the toolbar window: the three commands.
constexpr UINT kMessageNextPage = 0x800;
constexpr UINT kMessageForgetAndNextPage = 0x801;
constexpr UINT kMessageStatusPage = 0x802;

// The window class of the toolbar's edit box (a superclass of "EDIT").
constexpr char kSearchEditClassName[] = "EDITTROVE";
