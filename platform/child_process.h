// Child processes and one-byte signalling between processes: what the
// cross-process tests of the store lock need, and the process id the lock
// uses to notice that it runs in a forked child. Plain functions; callable
// from any thread.
#pragma once

#include <cstdint>
#include <functional>

namespace platform {

int CurrentProcessId();

// Forks a child that runs body and ends with its result as exit status,
// without running exit handlers or static destructors. The child's pid, or -1.
int StartChildProcess(const std::function<int()>& body);
// Waits for a child to end: its exit status, 128 + signal number when a signal
// ended it, or -1.
int WaitChildProcess(int pid);
// Sends SIGKILL. False when the child cannot be signalled.
bool KillChildProcess(int pid);

// A pipe for one-byte messages in one direction. Make it before forking; then
// the writing side calls CloseReadEnd() and the reading side CloseWriteEnd(),
// so that a reader sees the end when the writer dies. Not copyable.
class CProcessPipe {
  public:
    CProcessPipe();
    ~CProcessPipe();
    CProcessPipe(const CProcessPipe&) = delete;
    CProcessPipe& operator=(const CProcessPipe&) = delete;

    bool IsOpen() const { return m_read >= 0 && m_write >= 0; }
    bool Send(uint8_t byte);
    // False at the end of the pipe (the writer is gone) or on error.
    bool Receive(uint8_t* byte);
    void CloseReadEnd();
    void CloseWriteEnd();

  private:
    int m_read = -1;
    int m_write = -1;
};

}  // namespace platform
