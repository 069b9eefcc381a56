// Keeping read page-name files across lookups (see kept_page_names.h).
#include "store/kept_page_names.h"

#include "store/least_recently_used.h"
#include "store/page_name_file.h"

std::shared_ptr<const CProfileSection> CKeptPageNames::Find(const std::string& path) {
    const platform::FileStamp before = platform::StampOfPath(path);
    {
        std::lock_guard<std::mutex> guard(m_lock);
        auto it = m_kept.find(path);
        if (it != m_kept.end()) {
            Kept& kept = it->second;
            if (before.size >= 0 && kept.stamp == before) {
                kept.lastUse = ++m_clock;
                return kept.names;
            }
            m_heldBytes -= kept.names->HeldBytes();
            m_kept.erase(it);
        }
    }

    bool read = false;
    auto names =
        std::make_shared<const CProfileSection>(ReadProfileSection(path, kPageNameSection, &read));
    std::lock_guard<std::mutex> guard(m_lock);
    ++m_reads;
    // Kept only when the file was the same before and after the read.
    if (read && before.size >= 0 && platform::StampOfPath(path) == before) {
        m_kept.insert_or_assign(path, Kept{before, names, ++m_clock});
        m_heldBytes += names->HeldBytes();
        DropOverBudgetLocked();
    }
    return names;
}

void CKeptPageNames::DropOverBudgetLocked() {
    while (m_heldBytes > m_budget && m_kept.size() > 1) {
        auto oldest = LeastRecentlyUsed(m_kept);
        m_heldBytes -= oldest->second.names->HeldBytes();
        m_kept.erase(oldest);
    }
}

void CKeptPageNames::Clear() {
    std::lock_guard<std::mutex> guard(m_lock);
    m_kept.clear();
    m_heldBytes = 0;
}

uint64_t CKeptPageNames::Reads() const {
    std::lock_guard<std::mutex> guard(m_lock);
    return m_reads;
}

CKeptPageNames& KeptPageNames() {
    static CKeptPageNames kept;
    return kept;
}
