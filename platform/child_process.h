// Child processes for cross-process tests and tools: run a function in a
// forked copy of the calling process and collect its exit code. The child
// leaves with _exit, so it runs no exit handlers and flushes no stdio buffers
// of the parent. Call from a single-threaded moment of the parent (as fork
// copies only the calling thread).
#pragma once

#include <functional>

// Starts a child that runs body and exits with its result (0..255). Returns
// the child's process id, or -1 when no child could be started.
int StartChildProcess(const std::function<int()>& body);

// Waits for the child to end. Returns its exit code, or -1 when it did not
// exit normally (killed by a signal) or cannot be waited for.
int WaitChildProcess(int pid);
