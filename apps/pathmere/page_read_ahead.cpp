#include "apps/pathmere/page_read_ahead.h"

#include <utility>

CPageReadAhead::CPageReadAhead(std::vector<std::string> files, Reader read, size_t ahead)
    : m_files(std::move(files)), m_read(std::move(read)), m_ahead(ahead == 0 ? 1 : ahead) {
    m_thread = std::thread([this] { Run(); });
}

CPageReadAhead::~CPageReadAhead() {
    {
        std::lock_guard<std::mutex> guard(m_lock);
        m_stopping = true;
    }
    m_changed.notify_all();
    m_thread.join();
}

void CPageReadAhead::Run() {
    for (const std::string& file : m_files) {
        {
            std::unique_lock<std::mutex> lock(m_lock);
            m_changed.wait(lock, [this] { return m_stopping || m_ready.size() < m_ahead; });
            if (m_stopping) return;
        }
        ReadPage page;
        page.file = file;
        m_read(file, &page);
        {
            std::lock_guard<std::mutex> guard(m_lock);
            m_ready.push_back(std::move(page));
        }
        m_changed.notify_all();
    }
}

bool CPageReadAhead::Next(ReadPage* page) {
    std::unique_lock<std::mutex> lock(m_lock);
    if (m_taken == m_files.size()) return false;
    m_changed.wait(lock, [this] { return !m_ready.empty(); });
    *page = std::move(m_ready.front());
    m_ready.pop_front();
    ++m_taken;
    lock.unlock();
    m_changed.notify_all();
    return true;
}
