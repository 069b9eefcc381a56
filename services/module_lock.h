// The module lock count: how many objects, held class objects and LockServer
// calls keep the module loaded. Each live Trove or Kiv object adds 1 while it
// exists; DllCanUnloadNow answers S_OK only while the count is 0. Atomic:
// safe for concurrent use from any thread.
#pragma once

#include <cstdint>

// Adds one count; returns the count after the change.
int32_t ModuleLockAdd();
// Removes one count; returns the count after the change.
int32_t ModuleLockRelease();
// The count now.
int32_t ModuleLockCount();
