// The module lock count: how many things keep the module in use. Each live
// Trove or Kiv object adds 1 while it exists, each class object held by a
// client adds 1, and IClassFactory::LockServer adds or removes 1.
// DllCanUnloadNow answers S_OK only when the count is 0 (and no indexing
// worker runs). Atomic; safe for concurrent use from any thread.
#pragma once

#include <cstdint>

void ModuleLockAdd();
// REQUIRES: a matching ModuleLockAdd.
void ModuleLockRelease();
int32_t ModuleLockCount();
