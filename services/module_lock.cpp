// The process-wide module lock count (see module_lock.h).
#include "services/module_lock.h"

#include <atomic>

namespace {

std::atomic<int32_t> g_moduleLockCount{0};

}  // namespace

int32_t ModuleLockAdd() { return g_moduleLockCount.fetch_add(1) + 1; }

int32_t ModuleLockRelease() { return g_moduleLockCount.fetch_sub(1) - 1; }

int32_t ModuleLockCount() { return g_moduleLockCount.load(); }
