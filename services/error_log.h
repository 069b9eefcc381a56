// The error log: one in-memory HTML fragment per process that collects every
// problem met while pages are captured, indexed, searched or reported. Each
// message is framed as "<br>" message "<br>". The log only grows.
//
// Lock order (docs/locking.md): the log's lock is a leaf. Callers may hold
// any other lock while logging (the store mutex, above all); nothing else is
// taken, and nothing waited for, while the log's lock is held.
#pragma once

#include <mutex>
#include <string>

class CErrorLog {
  public:
    // Appends "<br>" message "<br>". Safe for concurrent use.
    void Append(const char* message);
    // A copy of the whole text, taken under the lock.
    std::string Text() const;
    bool IsEmpty() const;

  private:
    mutable std::mutex m_lock;  // guards m_text; a leaf
    std::string m_text;
};

extern CErrorLog g_errorLog;

// Size of the formatting buffer: a formatted message holds at most 2999
// characters; a longer one is cut to its first 2999 characters.
constexpr int kLogMessageBufferSize = 3000;

// printf-style; never fails towards its caller. Callable from any thread.
void LogError(const char* format, ...) __attribute__((format(printf, 1, 2)));
