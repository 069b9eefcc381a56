// CDurableBatch: headers kept back until one sync round. See durable_batch.h.
#include "store/durable_batch.h"

#include <utility>

#include "store/body_store.h"

namespace {

thread_local CDurableBatch* t_batch = nullptr;

}  // namespace

CDurableBatch::CDurableBatch(CBodyStore& store)
    : m_store(store), m_lock(store.Mutex()), m_outer(t_batch) {
    if (!m_outer) t_batch = this;
}

CDurableBatch::~CDurableBatch() {
    if (m_outer) return;
    Commit();
    t_batch = nullptr;
}

CDurableBatch* CDurableBatch::OpenFor(const CBodyStore& store) {
    CDurableBatch* batch = t_batch;
    if (!batch || &batch->m_store != &store || !batch->m_lock.Held()) return nullptr;
    return batch;
}

bool CDurableBatch::Commit() {
    if (m_outer || t_batch != this) return true;
    m_committing = true;
    bool committed = true;
    while (!m_waiting.empty()) {
        const uint32_t number = m_waiting.begin()->first;
        CStoreBucket bucket(m_store, number);  // takes the waiting state
        committed = bucket.WriteWaitingHeader() && committed;
    }
    m_committing = false;
    return committed;
}

void CDurableBatch::Leave(uint32_t bucketNumber, WaitingBucket state) {
    m_waiting.insert_or_assign(bucketNumber, std::move(state));
}

bool CDurableBatch::Take(uint32_t bucketNumber, WaitingBucket* state) {
    auto found = m_waiting.find(bucketNumber);
    if (found == m_waiting.end()) return false;
    *state = std::move(found->second);
    m_waiting.erase(found);
    return true;
}
