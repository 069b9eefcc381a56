// Keeping loaded bucket directories across opens (see kept_directories.h).
#include "store/kept_directories.h"

bool CKeptDirectories::Find(const std::string& path, const platform::FileStamp& stamp,
                            const RawHeader& header, LoadedDirectory* loaded) {
    std::lock_guard<std::mutex> guard(m_lock);
    const Kept* kept = m_kept.Find(path, [&](const Kept& k) {
        return stamp.size >= 0 && k.stamp == stamp && k.header == header;
    });
    if (!kept) return false;
    ++m_hits;
    *loaded = kept->loaded;
    return true;
}

void CKeptDirectories::Keep(const std::string& path, const platform::FileStamp& stamp,
                            const RawHeader& header, const LoadedDirectory& loaded) {
    if (stamp.size < 0) return;
    std::lock_guard<std::mutex> guard(m_lock);
    m_kept.Keep(path, Kept{stamp, header, loaded}, 1);
}

void CKeptDirectories::Clear() {
    std::lock_guard<std::mutex> guard(m_lock);
    m_kept.Clear();
}

uint64_t CKeptDirectories::Hits() const {
    std::lock_guard<std::mutex> guard(m_lock);
    return m_hits;
}

CKeptDirectories& KeptDirectories() {
    // Process-wide. Its lock (m_lock) guards the kept directories and the hit
    // count. Order (docs/locking.md): a leaf, taken with the store mutex held
    // (a bucket being loaded); nothing else is taken under it.
    static CKeptDirectories kept;
    return kept;
}
