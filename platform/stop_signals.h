// Ending a server at a clean point on SIGTERM and SIGINT: once
// CatchStopSignals() has run, either signal only marks the program as asked
// to stop and wakes a thread waiting in WaitForInputOrStop, which then
// answers false; the program finishes the work it has taken and ends. A
// second signal of either kind ends the program at once, as it normally would.
#pragma once

#include <cstdio>

namespace platform {

// Installs the handlers (once per process; later calls do nothing). False
// when they could not be installed.
bool CatchStopSignals();

// True once SIGTERM or SIGINT arrived after CatchStopSignals().
bool StopRequested();

// Waits until in has bytes to read (or its end, or an error) and answers
// true, or until a stop is asked and answers false. in must be unbuffered
// (setvbuf _IONBF): bytes already in a stream's buffer are not seen.
bool WaitForInputOrStop(std::FILE* in);

}  // namespace platform
