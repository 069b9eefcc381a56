// Reading an import's pages ahead on a thread of its own (see
// page_read_ahead.h).
#include "apps/pathmere/page_read_ahead.h"

#include <utility>

#include "platform/file_seam.h"

// An ahead of 0 is raised to 1. The reader waits until m_ready.size() < m_ahead, and with 0 that
// would never hold, so no ordinary page would be read.
CPageReadAhead::CPageReadAhead(std::vector<std::string> files, Reader read, size_t ahead,
                               uint64_t aloneFrom)
    : m_files(std::move(files)),
      m_read(std::move(read)),
      m_ahead(ahead == 0 ? 1 : ahead),
      m_aloneFrom(aloneFrom) {
    m_thread = std::thread([this] { Run(); });
}

// Setting m_stopping under the lock wakes a Run that is waiting. A read already under way is not
// interrupted, so join waits for m_read to return.
CPageReadAhead::~CPageReadAhead() {
    {
        std::lock_guard<std::mutex> guard(m_lock);
        m_stopping = true;
    }
    m_changed.notify_all();
    m_thread.join();
}

bool CPageReadAhead::IsLarge(const std::string& file) const {
    if (m_aloneFrom == UINT64_MAX) return false;
    platform::FileInfo info;
    // An unreadable file is told by the read.
    return platform::FileSystem().DescribePath(file, true, &info) == 0 && info.size >= 0 &&
           static_cast<uint64_t>(info.size) >= m_aloneFrom;
}

// With ahead 2 and pages 0 and 1 ready, the reader waits until Next takes page 0. A large file at
// index i waits instead until m_taken == i and Next is blocked on it, so no earlier page is still
// queued.
void CPageReadAhead::Run() {
    for (size_t i = 0; i < m_files.size(); ++i) {
        const std::string& file = m_files[i];
        const bool alone = IsLarge(file);
        {
            std::unique_lock<std::mutex> lock(m_lock);
            m_changed.wait(lock, [&] {
                return m_stopping ||
                       (alone ? m_taken == i && m_callerWaits : m_ready.size() < m_ahead);
            });
            if (m_stopping) return;
        }
        ReadPage page;
        page.file = file;
        // Read without the lock, so Next can take pages meanwhile.
        m_read(file, &page);
        {
            std::lock_guard<std::mutex> guard(m_lock);
            m_ready.push_back(std::move(page));
        }
        m_changed.notify_all();
    }
}

// A page already queued has been read, so only an empty queue can leave a large file unread.
// IsLarge touches the file system, so it runs after the lock is released.
bool CPageReadAhead::NextReadAlone() {
    std::string file;
    {
        std::lock_guard<std::mutex> lock(m_lock);
        if (m_taken == m_files.size() || !m_ready.empty()) return false;
        file = m_files[m_taken];
    }
    return IsLarge(file);
}

bool CPageReadAhead::Next(ReadPage* page) {
    std::unique_lock<std::mutex> lock(m_lock);
    if (m_taken == m_files.size()) return false;
    if (m_ready.empty()) {
        // Wakes a reader that is holding back a large file until the caller waits. Pages come out
        // in file order because Run queues them in that order.
        m_callerWaits = true;
        m_changed.notify_all();
        m_changed.wait(lock, [this] { return !m_ready.empty(); });
        m_callerWaits = false;
    }
    *page = std::move(m_ready.front());
    m_ready.pop_front();
    ++m_taken;
    lock.unlock();
    m_changed.notify_all();
    return true;
}
