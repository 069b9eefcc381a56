// Child processes and pipes over fork(), waitpid() and pipe(). See
// child_process.h.
#include "platform/child_process.h"

#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <mutex>

namespace platform {

namespace {

// The process id, asked of the system once per process: every taking of the
// store lock checks it. A forked child forgets it before fork() returns.
std::atomic<int> g_processId{0};

// Child handler of pthread_atfork: the forked child then asks the system for its own pid, not the
// parent's cached one.
void ForgetProcessId() { g_processId.store(0, std::memory_order_relaxed); }

}  // namespace

int CurrentProcessId() {
    // Zero means not yet asked, or forgotten after a fork.
    int id = g_processId.load(std::memory_order_relaxed);
    if (id != 0) return id;
    static std::once_flag registered;
    // Registered once, before any pid is cached, so every later fork() clears the cache in the
    // child.
    std::call_once(registered, [] { ::pthread_atfork(nullptr, nullptr, &ForgetProcessId); });
    id = static_cast<int>(::getpid());
    g_processId.store(id, std::memory_order_relaxed);
    return id;
}

int StartChildProcess(const std::function<int()>& body) {
    pid_t pid = ::fork();
    // Child: _exit skips exit handlers and static destructors; only the low 8 bits reach the
    // waiter, so 257 gives 1.
    if (pid == 0) ::_exit(body() & 0xFF);
    return pid < 0 ? -1 : static_cast<int>(pid);
}

int WaitChildProcess(int pid) {
    int status = 0;
    while (::waitpid(static_cast<pid_t>(pid), &status, 0) < 0) {
        if (errno != EINTR) return -1;
    }
    if (WIFEXITED(status)) return WEXITSTATUS(status);
    // A child ended by SIGKILL (signal 9) gives 137.
    if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
    return -1;
}

bool KillChildProcess(int pid) { return ::kill(static_cast<pid_t>(pid), SIGKILL) == 0; }

CProcessPipe::CProcessPipe() {
    int ends[2];
    // On failure both ends stay -1 and IsOpen() is false.
    if (::pipe2(ends, O_CLOEXEC) == 0) {
        m_read = ends[0];
        m_write = ends[1];
    }
}

CProcessPipe::~CProcessPipe() {
    CloseReadEnd();
    CloseWriteEnd();
}

bool CProcessPipe::Send(uint8_t byte) {
    for (;;) {
        ssize_t n = ::write(m_write, &byte, 1);
        if (n == 1) return true;
        if (n < 0 && errno == EINTR) continue;
        return false;
    }
}

bool CProcessPipe::Receive(uint8_t* byte) {
    for (;;) {
        ssize_t n = ::read(m_read, byte, 1);
        // read gives 0 once every write end is closed, which ends in false.
        if (n == 1) return true;
        if (n < 0 && errno == EINTR) continue;
        return false;
    }
}

void CProcessPipe::CloseReadEnd() {
    if (m_read >= 0) ::close(m_read);
    // Set to -1 so a second close, such as the destructor's, does nothing.
    m_read = -1;
}

void CProcessPipe::CloseWriteEnd() {
    if (m_write >= 0) ::close(m_write);
    m_write = -1;
}

}  // namespace platform
