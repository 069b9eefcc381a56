// Runs a program as a child process and measures it as a whole: wall time
// from start to exit and the child's peak resident memory.
#pragma once

#include <string>
#include <vector>

namespace compare {

struct ChildResult {
    bool started = false;
    int exitStatus = -1;        // the exit status, -1 when killed by a signal
    double seconds = 0;         // from spawning to reaping
    double cpuSeconds = 0;      // its processor time, user and system
    double peakResidentMb = 0;  // the child's largest resident set (ru_maxrss)
};

// Runs argv[0] (a path) with argv, its standard output into outputFile
// ("" keeps this process's) and its standard error into errorFile ("" keeps
// it).
ChildResult RunChild(const std::vector<std::string>& argv, const std::string& outputFile = "",
                     const std::string& errorFile = "");

// The peak resident memory of this process so far, in MB (VmHWM).
double OwnPeakResidentMb();

}  // namespace compare
