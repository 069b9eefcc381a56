// Keeping open bucket files across opens (see kept_files.h).
#include "store/kept_files.h"

#include <utility>

#include "platform/file_system.h"
#include "store/least_recently_used.h"

bool CKeptFiles::Take(const std::string& path, platform::CFile* file, platform::FileStamp* stamp) {
    platform::CFile kept;
    {
        std::lock_guard<std::mutex> guard(m_lock);
        auto it = m_kept.find(path);
        if (it == m_kept.end()) return false;
        kept = std::move(it->second.file);
        m_kept.erase(it);
    }
    if (!platform::IsPrivateFileAt(path, kept, stamp)) return false;  // closed as it goes
    *file = std::move(kept);
    std::lock_guard<std::mutex> guard(m_lock);
    ++m_reuses;
    return true;
}

void CKeptFiles::Keep(const std::string& path, platform::CFile file) {
    platform::CFile dropped;  // closed outside the lock
    std::lock_guard<std::mutex> guard(m_lock);
    auto it = m_kept.find(path);
    if (it != m_kept.end()) {  // another bucket of the same file kept it first
        dropped = std::move(it->second.file);
        it->second = Kept{std::move(file), ++m_clock};
        return;
    }
    if (m_kept.size() >= kMaxFiles) {
        auto oldest = LeastRecentlyUsed(m_kept);
        dropped = std::move(oldest->second.file);
        m_kept.erase(oldest);
    }
    m_kept.emplace(path, Kept{std::move(file), ++m_clock});
}

void CKeptFiles::Forget(const std::string& path) {
    platform::CFile file;  // closed outside the lock
    std::lock_guard<std::mutex> guard(m_lock);
    auto it = m_kept.find(path);
    if (it == m_kept.end()) return;
    file = std::move(it->second.file);
    m_kept.erase(it);
}

void CKeptFiles::Clear() {
    std::lock_guard<std::mutex> guard(m_lock);
    m_kept.clear();
}

uint64_t CKeptFiles::Reuses() const {
    std::lock_guard<std::mutex> guard(m_lock);
    return m_reuses;
}

CKeptFiles& KeptFiles() {
    // Process-wide. Its lock (m_lock) guards the kept files, their use clock
    // and the reuse count. Order (docs/locking.md): a leaf, taken with the
    // store mutex held (a bucket opening or closing); nothing else is taken
    // under it, and files are checked and closed with the lock released.
    // Never destroyed: buckets of other threads may still close files while
    // the process exits.
    static CKeptFiles* kept = new CKeptFiles;
    return *kept;
}
