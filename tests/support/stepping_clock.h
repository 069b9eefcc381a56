// CSteppingClock: while it lives, the clock of the timing counters
// (MillisecondsNow) moves a fixed step at every read instead of with the
// wall clock, so that a test knows what a timed phase must add to its
// counter: one step, as a phase is timed by one read at its start and one at
// its end. One at a time, on the thread whose work is timed.
#pragma once

#include "services/statistics.h"

class CSteppingClock {
  public:
    static constexpr double kStepMs = 5;

    CSteppingClock() {
        s_now = 1000;
        SetMillisecondsClock(&Read);
    }
    ~CSteppingClock() { SetMillisecondsClock(nullptr); }
    CSteppingClock(const CSteppingClock&) = delete;
    CSteppingClock& operator=(const CSteppingClock&) = delete;

  private:
    static double Read() { return s_now += kStepMs; }
    static inline double s_now = 0;
};
