// CDurableBatch: headers kept back until one sync round. See durable_batch.h.
#include "store/durable_batch.h"

#include <utility>

#include "services/error_log.h"
#include "store/body_store.h"
#include "store/page_name_file.h"

namespace {

// The outermost batch of this thread; nested batches leave it set.
thread_local CDurableBatch* t_batch = nullptr;

}  // namespace

// Only the outermost batch registers itself; an inner one records the outer and does nothing when
// destroyed.
CDurableBatch::CDurableBatch(CBodyStore& store)
    : m_store(store), m_lock(store.Mutex()), m_outer(t_batch) {
    if (!m_outer) t_batch = this;
}

// The outer batch commits, ignoring the result, then unregisters.
CDurableBatch::~CDurableBatch() {
    if (m_outer) return;
    Commit();
    t_batch = nullptr;
}

CDurableBatch* CDurableBatch::OpenFor(const CBodyStore& store) {
    CDurableBatch* batch = t_batch;
    // Null for a batch of another store, or one whose lock is no longer held.
    if (!batch || &batch->m_store != &store || !batch->m_lock.Held()) return nullptr;
    return batch;
}

CDurableBatch* CDurableBatch::KeepingNames() {
    CDurableBatch* batch = t_batch;
    // Null while committing, so names asked for during Commit are not kept back.
    if (!batch || !batch->m_lock.Held() || batch->m_committing) return nullptr;
    return batch;
}

bool CDurableBatch::WaitingName(const std::string& path, int maskNumber, std::string* name) const {
    const auto file = m_names.find(path);
    if (file == m_names.end()) return false;
    // From the newest, so the last name kept for a mask number wins.
    for (auto it = file->second.rbegin(); it != file->second.rend(); ++it)
        if (it->first == maskNumber) {
            *name = it->second;
            return true;
        }
    return false;
}

void CDurableBatch::KeepName(const std::string& path, int maskNumber, std::string name) {
    m_names[path].emplace_back(maskNumber, std::move(name));
}

// Tries every file even after one fails, then drops all kept names, the failed ones too.
bool CDurableBatch::WriteNames() {
    bool written = true;
    for (const auto& [path, names] : m_names)
        if (!WritePageNames(path, names)) {
            LogError("Unable to write the page name file %s", path.c_str());
            written = false;
        }
    m_names.clear();
    return written;
}

bool CDurableBatch::Commit() {
    // A nested batch, or one not registered, returns true without writing.
    if (m_outer || t_batch != this) return true;
    m_committing = true;
    // The names first: each file is synced and renamed into place before a
    // header names its pages.
    bool committed = WriteNames();
    // Ends because each bucket built here takes its number out of m_waiting.
    while (!m_waiting.empty()) {
        const uint32_t number = m_waiting.begin()->first;
        CStoreBucket bucket(m_store, number);  // takes the waiting state
        // The write comes first, so every header is tried after an earlier failure.
        committed = bucket.WriteWaitingHeader() && committed;
    }
    m_committing = false;
    return committed;
}

void CDurableBatch::Leave(uint32_t bucketNumber, WaitingBucket state) {
    // Replaces any earlier state of the same bucket.
    m_waiting.insert_or_assign(bucketNumber, std::move(state));
}

bool CDurableBatch::Take(uint32_t bucketNumber, WaitingBucket* state) {
    auto found = m_waiting.find(bucketNumber);
    if (found == m_waiting.end()) return false;
    *state = std::move(found->second);
    m_waiting.erase(found);
    return true;
}
