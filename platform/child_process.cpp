// fork/_exit/waitpid behind child_process.h.
#include "platform/child_process.h"

#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>

int StartChildProcess(const std::function<int()>& body) {
    pid_t pid = ::fork();
    if (pid < 0) return -1;
    if (pid == 0) _exit(body() & 0xFF);
    return static_cast<int>(pid);
}

int WaitChildProcess(int pid) {
    int status = 0;
    pid_t done;
    do {
        done = ::waitpid(static_cast<pid_t>(pid), &status, 0);
    } while (done < 0 && errno == EINTR);
    if (done < 0 || !WIFEXITED(status)) return -1;
    return WEXITSTATUS(status);
}
