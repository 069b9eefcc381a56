// The module lock count.
#include "host/module_lock.h"

#include <atomic>

namespace {

std::atomic<int32_t> g_moduleLockCount{0};

}  // namespace

void ModuleLockAdd() { g_moduleLockCount.fetch_add(1, std::memory_order_relaxed); }

void ModuleLockRelease() { g_moduleLockCount.fetch_sub(1, std::memory_order_acq_rel); }

int32_t ModuleLockCount() { return g_moduleLockCount.load(std::memory_order_acquire); }
