// The beep with which registration signals a failed step: without a speaker
// to drive, a line on the standard error stream. Any thread.
#pragma once

// Writes "pathmere: beep (<frequency> Hz, <duration> ms)" and a newline to
// the standard error stream.
void Beep(unsigned frequencyHz, unsigned durationMs);
