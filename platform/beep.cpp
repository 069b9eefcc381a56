// The beep as a line on the standard error stream.
#include "platform/beep.h"

#include <cstdio>

void Beep(unsigned frequencyHz, unsigned durationMs) {
    std::fprintf(stderr, "pathmere: beep (%u Hz, %u ms)\n", frequencyHz, durationMs);
}
