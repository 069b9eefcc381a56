// Keeping loaded bucket directories across opens (see kept_directories.h).
#include "store/kept_directories.h"

#include "store/least_recently_used.h"

bool CKeptDirectories::Find(const std::string& path, const platform::FileStamp& stamp,
                            const RawHeader& header, LoadedDirectory* loaded) {
    std::lock_guard<std::mutex> guard(m_lock);
    auto it = m_kept.find(path);
    if (it == m_kept.end()) return false;
    Kept& kept = it->second;
    if (stamp.size < 0 || kept.stamp != stamp || kept.header != header) {
        m_kept.erase(it);
        return false;
    }
    kept.lastUse = ++m_clock;
    ++m_hits;
    *loaded = kept.loaded;
    return true;
}

void CKeptDirectories::Keep(const std::string& path, const platform::FileStamp& stamp,
                            const RawHeader& header, const LoadedDirectory& loaded) {
    if (stamp.size < 0) return;
    std::lock_guard<std::mutex> guard(m_lock);
    if (m_kept.size() >= kMaxFiles && m_kept.find(path) == m_kept.end()) {
        auto oldest = LeastRecentlyUsed(m_kept);
        m_kept.erase(oldest);
    }
    m_kept.insert_or_assign(path, Kept{stamp, header, loaded, ++m_clock});
}

void CKeptDirectories::Clear() {
    std::lock_guard<std::mutex> guard(m_lock);
    m_kept.clear();
}

uint64_t CKeptDirectories::Hits() const {
    std::lock_guard<std::mutex> guard(m_lock);
    return m_hits;
}

CKeptDirectories& KeptDirectories() {
    static CKeptDirectories kept;
    return kept;
}
