// Timing one operation in a measuring process: on the clock, as a user
// waits, and in this process's processor time.
#pragma once

#include <time.h>

#include <chrono>

namespace compare {

// Milliseconds on the clock and of this process's processor time.
struct Elapsed {
    double wallMs;
    double cpuMs;
};

inline double ProcessCpuMs() {
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) * 1e3 + static_cast<double>(now.tv_nsec) / 1e6;
}

template <class Fn>
Elapsed Measure(Fn&& fn) {
    const double cpu = ProcessCpuMs();
    const auto start = std::chrono::steady_clock::now();
    fn();
    const double wall =
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    return {wall, ProcessCpuMs() - cpu};
}

}  // namespace compare
