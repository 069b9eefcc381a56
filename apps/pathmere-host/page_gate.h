// CPageGate: the back-pressure between pathmere-host's reading thread and
// the windows' threads. The reader enters the gate before it hands a page to
// a window, and the window leaves it once the page is handed to indexing
// (which waits while the module's indexing queue is full). While the limit
// of pages is in, the reader waits instead of reading more: the browser's
// pipe fills and the host's memory and threads stay bounded whatever the
// number of pages sent. Safe for concurrent use.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <mutex>

// Pages read and not yet handed to indexing, at most.
constexpr size_t kPagesInFlight = 4;

class CPageGate {
  public:
    explicit CPageGate(size_t limit = kPagesInFlight) : m_limit(limit) {}
    CPageGate(const CPageGate&) = delete;
    CPageGate& operator=(const CPageGate&) = delete;

    // Waits until fewer than the limit of pages are in, then counts one more.
    void Enter();
    void Leave();
    size_t Inside();

  private:
    // Order (docs/locking.md): a leaf, held only to count.
    std::mutex m_lock;
    std::condition_variable m_room;
    size_t m_inside = 0;  // guarded by m_lock
    const size_t m_limit;
};
