// The reader's back-pressure (see page_gate.h).
#include "apps/pathmere-host/page_gate.h"

void CPageGate::Enter() {
    std::unique_lock<std::mutex> hold(m_lock);
    // The predicate is rechecked after every wakeup, so a spurious wakeup does not let a page in.
    m_room.wait(hold, [this] { return m_inside < m_limit; });
    ++m_inside;
}

void CPageGate::Leave() {
    {
        std::lock_guard<std::mutex> hold(m_lock);
        --m_inside;
    }
    // One waiter is woken, since one Leave frees one place.
    m_room.notify_one();
}

size_t CPageGate::Inside() {
    std::lock_guard<std::mutex> hold(m_lock);
    return m_inside;
}
