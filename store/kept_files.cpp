// Keeping open bucket files across opens (see kept_files.h).
#include "store/kept_files.h"

#include "platform/file_system.h"
#include "store/least_recently_used.h"

std::FILE* CKeptFiles::Take(const std::string& path, platform::FileStamp* stamp) {
    std::FILE* file = nullptr;
    {
        std::lock_guard<std::mutex> guard(m_lock);
        auto it = m_kept.find(path);
        if (it == m_kept.end()) return nullptr;
        file = it->second.file;
        m_kept.erase(it);
    }
    if (platform::IsPrivateFileAt(path, file, stamp) && std::fflush(file) == 0) {
        std::lock_guard<std::mutex> guard(m_lock);
        ++m_reuses;
        return file;
    }
    std::fclose(file);
    return nullptr;
}

void CKeptFiles::Keep(const std::string& path, std::FILE* file) {
    std::FILE* dropped = nullptr;
    {
        std::lock_guard<std::mutex> guard(m_lock);
        auto it = m_kept.find(path);
        if (it != m_kept.end()) {  // another bucket of the same file kept it first
            dropped = it->second.file;
            it->second = Kept{file, ++m_clock};
        } else {
            if (m_kept.size() >= kMaxFiles) {
                auto oldest = LeastRecentlyUsed(m_kept);
                dropped = oldest->second.file;
                m_kept.erase(oldest);
            }
            m_kept.emplace(path, Kept{file, ++m_clock});
        }
    }
    if (dropped) std::fclose(dropped);
}

void CKeptFiles::Forget(const std::string& path) {
    std::FILE* file = nullptr;
    {
        std::lock_guard<std::mutex> guard(m_lock);
        auto it = m_kept.find(path);
        if (it == m_kept.end()) return;
        file = it->second.file;
        m_kept.erase(it);
    }
    std::fclose(file);
}

void CKeptFiles::Clear() {
    std::lock_guard<std::mutex> guard(m_lock);
    for (auto& [path, kept] : m_kept) std::fclose(kept.file);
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
