#include "bench/compare/child_run.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>

#include <chrono>
#include <cstdlib>
#include <fstream>

// Passed to posix_spawn so the child inherits this process's environment.
extern char** environ;

namespace compare {

ChildResult RunChild(const std::vector<std::string>& argv, const std::string& outputFile,
                     const std::string& errorFile) {
    ChildResult result;
    std::vector<char*> args;
    for (const std::string& arg : argv) args.push_back(const_cast<char*>(arg.c_str()));
    args.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // Standard output is truncated, so each run's output file holds only that run's lines.
    if (!outputFile.empty())
        posix_spawn_file_actions_addopen(&actions, 1, outputFile.c_str(),
                                         O_WRONLY | O_CREAT | O_TRUNC, 0600);
    // Standard error is appended, so several runs can share one log file.
    if (!errorFile.empty())
        posix_spawn_file_actions_addopen(&actions, 2, errorFile.c_str(),
                                         O_WRONLY | O_CREAT | O_APPEND, 0600);
    // The clock starts before spawning, so seconds includes the spawn and exec.
    const auto start = std::chrono::steady_clock::now();
    pid_t child = 0;
    const int spawned = posix_spawn(&child, args[0], &actions, nullptr, args.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    // A failed spawn returns with started false and every figure at its default.
    if (spawned != 0) return result;
    int status = 0;
    rusage usage{};
    // wait4 reaps this child alone and fills usage with its own resource use.
    if (wait4(child, &status, 0, &usage) != child) return result;
    result.seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    result.started = true;
    result.exitStatus = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    auto secondsOf = [](const timeval& t) {
        return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) / 1e6;
    };
    result.cpuSeconds = secondsOf(usage.ru_utime) + secondsOf(usage.ru_stime);
    // On Linux ru_maxrss is in kilobytes, so 1024 kB gives 1.0 MB.
    result.peakResidentMb = static_cast<double>(usage.ru_maxrss) / 1024.0;
    return result;
}

double OwnPeakResidentMb() {
    std::ifstream in("/proc/self/status");
    std::string line;
    while (std::getline(in, line))
        if (line.rfind("VmHWM:", 0) == 0) return std::atof(line.c_str() + 6) / 1024.0;
    return 0;
}

}  // namespace compare
