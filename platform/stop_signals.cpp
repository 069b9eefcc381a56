// SIGTERM and SIGINT as a request to stop, over a self-pipe and poll (see
// stop_signals.h).
#include "platform/stop_signals.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>

namespace platform {

namespace {

std::atomic<bool> g_stopRequested{false};
static_assert(std::atomic<bool>::is_always_lock_free, "set from a signal handler");
int g_wake[2] = {-1, -1};  // written once before the handlers are installed

void NoteStop(int) {
    const int saved = errno;
    g_stopRequested.store(true);
    const char byte = 1;
    [[maybe_unused]] ssize_t written = write(g_wake[1], &byte, 1);
    errno = saved;
}

}  // namespace

bool CatchStopSignals() {
    if (g_wake[0] >= 0) return true;
    if (pipe2(g_wake, O_CLOEXEC | O_NONBLOCK) != 0) return false;
    struct sigaction action {};
    action.sa_handler = NoteStop;
    // Reset on delivery: a second signal ends the program.
    action.sa_flags = SA_RESETHAND | SA_RESTART;
    sigemptyset(&action.sa_mask);
    return sigaction(SIGTERM, &action, nullptr) == 0 && sigaction(SIGINT, &action, nullptr) == 0;
}

bool StopRequested() { return g_stopRequested.load(); }

bool WaitForInputOrStop(std::FILE* in) {
    pollfd watched[2] = {{fileno(in), POLLIN, 0}, {g_wake[0], POLLIN, 0}};
    const nfds_t count = g_wake[0] >= 0 ? 2 : 1;
    for (;;) {
        if (g_stopRequested.load()) return false;
        const int ready = poll(watched, count, -1);
        if (ready < 0 && errno == EINTR) continue;
        if (g_stopRequested.load()) return false;
        return true;  // readable, ended, or failed: the read tells which
    }
}

}  // namespace platform
