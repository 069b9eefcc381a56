// Keeping read page-name files across lookups (see kept_page_names.h).
#include "store/kept_page_names.h"

#include "store/page_name_file.h"

std::shared_ptr<const CProfileSection> CKeptPageNames::Find(const std::string& path) {
    const platform::FileStamp before = platform::StampOfPath(path);
    {
        std::lock_guard<std::mutex> guard(m_lock);
        const Kept* kept =
            m_kept.Find(path, [&](const Kept& k) { return before.size >= 0 && k.stamp == before; });
        if (kept) return kept->names;
    }

    bool read = false;
    auto names =
        std::make_shared<const CProfileSection>(ReadProfileSection(path, kPageNameSection, &read));
    std::lock_guard<std::mutex> guard(m_lock);
    ++m_reads;
    // Kept only when the file was the same before and after the read.
    if (read && before.size >= 0 && platform::StampOfPath(path) == before)
        m_kept.Keep(path, Kept{before, names}, names->HeldBytes());
    return names;
}

void CKeptPageNames::Clear() {
    std::lock_guard<std::mutex> guard(m_lock);
    m_kept.Clear();
}

uint64_t CKeptPageNames::Reads() const {
    std::lock_guard<std::mutex> guard(m_lock);
    return m_reads;
}

CKeptPageNames& KeptPageNames() {
    // Process-wide. Its lock (m_lock) guards the kept tables and the read
    // count. Order (docs/locking.md): a leaf, taken with the store mutex held
    // (a page-name lookup) or with nothing held; under it only the file's
    // stamp is asked of the system, and the file is read with the lock
    // released.
    static CKeptPageNames kept;
    return kept;
}
