// CInterruptCatcher over sigaction (see interrupt.h).
#include "platform/interrupt.h"

#include <signal.h>

#include <atomic>

namespace platform {

namespace {

std::atomic<bool> g_interrupted{false};
static_assert(std::atomic<bool>::is_always_lock_free, "set from a signal handler");

void NoteInterrupt(int) { g_interrupted.store(true); }

void SetHandler(void (*handler)(int), int flags) {
    struct sigaction action {};
    action.sa_handler = handler;
    action.sa_flags = flags;
    sigemptyset(&action.sa_mask);
    sigaction(SIGINT, &action, nullptr);
}

}  // namespace

CInterruptCatcher::CInterruptCatcher() {
    g_interrupted.store(false);
    // The handler is reset on delivery: a second Ctrl-C ends the program.
    SetHandler(NoteInterrupt, SA_RESETHAND | SA_RESTART);
}

CInterruptCatcher::~CInterruptCatcher() { SetHandler(SIG_DFL, 0); }

bool CInterruptCatcher::Interrupted() const { return g_interrupted.load(); }

}  // namespace platform
