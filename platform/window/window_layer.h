// The headless window layer in one include: types, messages, classes,
// windows, queues and timers, stock objects and the built-in controls.
#pragma once

#include "platform/window/common_controls.h"
#include "platform/window/edit_control.h"
#include "platform/window/gdi_objects.h"
#include "platform/window/message_queue.h"
#include "platform/window/toolbar_control.h"
#include "platform/window/window.h"
#include "platform/window/window_class.h"
#include "platform/window/window_handle.h"
#include "platform/window/window_messages.h"
#include "platform/window/window_types.h"
