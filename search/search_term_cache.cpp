#include "search/search_term_cache.h"

#include <cstring>
#include <ctime>
#include <string_view>
#include <unordered_map>

#include "platform/le_coding.h"
#include "services/settings.h"
#include "store/body_store.h"
#include "store/named_mutex.h"
#include "store/process_stores.h"
#include "store/store_bucket.h"

namespace {

int32_t CurrentTime() { return static_cast<int32_t>(std::time(nullptr)); }

// Calls fn(time, text) for each term of the record [p, end) in order, the
// text a view of the record's bytes; false when the record ends inside a
// term (a term cut inside its text is given with the bytes that are there;
// one cut inside its time is not).
template <typename Fn>
bool ForEachStoredTerm(const uint8_t* p, const uint8_t* end, Fn&& fn) {
    while (p != end) {
        if (end - p < 4) return false;
        const int32_t time = le::DecodeSigned32(p);
        p += 4;
        const auto* zero =
            static_cast<const uint8_t*>(std::memchr(p, 0, static_cast<size_t>(end - p)));
        fn(time, std::string_view(reinterpret_cast<const char*>(p),
                                  static_cast<size_t>((zero ? zero : end) - p)));
        if (!zero) return false;
        p = zero + 1;
    }
    return true;
}

}  // namespace

CSearchTermCache::~CSearchTermCache() {
    std::lock_guard<std::mutex> guard(m_lock);
    ClearLocked();
    m_terms.Free();
}

CBodyStore* CSearchTermCache::Store() const { return m_store ? m_store : g_termStore; }

CSearchTerm* CSearchTermCache::TermLocked(int index) const {
    return static_cast<CSearchTerm*>(m_terms.Get(index));
}

int CSearchTermCache::FindIndexLocked(const std::string& text) const {
    for (int i = 0; i < m_terms.Count(); ++i)
        if (TermLocked(i)->text == text) return i;
    return -1;
}

CSearchTerm CSearchTermCache::Touch(const std::string& text) {
    std::lock_guard<std::mutex> guard(m_lock);
    int index = FindIndexLocked(text);
    CSearchTerm* term;
    if (index >= 0) {
        term = TermLocked(index);
    } else {
        term = new CSearchTerm{0, text};
        if (!m_terms.Append(term)) {  // the list is full (65535 terms): keep it as it is
            delete term;
            return CSearchTerm{CurrentTime(), text};
        }
    }
    term->time = CurrentTime();
    CSearchTerm copy = *term;
    SaveLocked(true);
    return copy;
}

bool CSearchTermCache::Save(bool merge) {
    std::lock_guard<std::mutex> guard(m_lock);
    return SaveLocked(merge);
}

bool CSearchTermCache::SaveLocked(bool merge) {
    CBodyStore* store = Store();
    if (store == nullptr) return false;
    // The store mutex is held from the merge to the write, so that no other
    // process can store its terms in between and have them overwritten by a
    // list that never saw them. The mutex is re-entrant: the streams below
    // take it again.
    CMclAutoLock storeLock(store->Mutex());
    CStoreBucket bucket(*store, kRecordKey);
    std::string stored;
    const bool read = merge && bucket.ReadEntry(kRecordKey, &stored);
    if (merge) MergeRecordLocked(stored);
    TrimLocked(g_settings.SearchTerms);
    std::string record;
    for (int i = 0; i < m_terms.Count(); ++i) AppendSearchTerm(&record, *TermLocked(i));
    // A record that already holds exactly these bytes (the same terms, used
    // last in the same second) is left as it is.
    if (read && record == stored) return true;
    return StatusSucceeded(
        bucket.WriteEntry(kRecordKey, record.data(), static_cast<uint32_t>(record.size())));
}

void CSearchTermCache::Merge() {
    std::lock_guard<std::mutex> guard(m_lock);
    MergeLocked();
}

void CSearchTermCache::MergeLocked() {
    CBodyStore* store = Store();
    if (store == nullptr) return;
    std::string record;
    {
        CStoreBucket bucket(*store, kRecordKey);
        bucket.ReadEntry(kRecordKey, &record);
    }
    MergeRecordLocked(record);
}

void CSearchTermCache::MergeRecordLocked(const std::string& record) {
    // The stored terms as views of the record's bytes; a cut-off record
    // gives what it holds, as DecodeSearchTerms reads it.
    struct StoredTerm {
        int32_t time;
        std::string_view text;
    };
    std::vector<StoredTerm> stored;
    const auto* p = reinterpret_cast<const uint8_t*>(record.data());
    ForEachStoredTerm(p, p + record.size(), [&](int32_t time, std::string_view text) {
        stored.push_back({time, text});
    });
    // A stored term meets the list's term of the same text (the list never
    // holds a text twice) and the later time wins; a text the list lacks is
    // added at its end. The record this process wrote last holds the list's
    // terms in the list's order, so they are met place by place first; the
    // rest are looked up.
    size_t inPlace = 0;
    while (inPlace < stored.size() && static_cast<int>(inPlace) < m_terms.Count() &&
           TermLocked(static_cast<int>(inPlace))->text == stored[inPlace].text) {
        CSearchTerm* kept = TermLocked(static_cast<int>(inPlace));
        if (kept->time < stored[inPlace].time) kept->time = stored[inPlace].time;
        ++inPlace;
    }
    if (inPlace == stored.size()) return;
    std::unordered_map<std::string_view, int> places;
    for (int i = m_terms.Count() - 1; i >= 0; --i) places[TermLocked(i)->text] = i;
    for (size_t k = inPlace; k < stored.size(); ++k) {
        const StoredTerm& term = stored[k];
        const auto place = places.find(term.text);
        if (place != places.end()) {
            CSearchTerm* kept = TermLocked(place->second);
            if (kept->time < term.time) kept->time = term.time;
        } else {
            auto* added = new CSearchTerm{term.time, std::string(term.text)};
            if (!m_terms.Append(added)) {  // the list is full
                delete added;
                break;
            }
            places.emplace(added->text, m_terms.Count() - 1);
        }
    }
}

void CSearchTermCache::Trim(int32_t limit) {
    std::lock_guard<std::mutex> guard(m_lock);
    TrimLocked(limit);
}

void CSearchTermCache::TrimLocked(int32_t limit) {
    while (static_cast<int32_t>(m_terms.Count()) > limit) {
        int32_t now = CurrentTime();
        int pick = -1;
        for (int i = 0; i < m_terms.Count(); ++i) {
            int32_t t = TermLocked(i)->time;
            if (t < now && (pick < 0 || t < TermLocked(pick)->time)) pick = i;
        }
        if (pick < 0) return;
        delete TermLocked(pick);
        m_terms.RemoveAt(pick);
    }
}

bool CSearchTermCache::FindTerm(const std::string& text, CSearchTerm* found) {
    std::lock_guard<std::mutex> guard(m_lock);
    int index = FindIndexLocked(text);
    if (index < 0) return false;
    if (found) *found = *TermLocked(index);
    return true;
}

bool CSearchTermCache::CompleteTerm(const std::string& typed, std::string& completion) {
    std::lock_guard<std::mutex> guard(m_lock);
    for (int i = 0; i < m_terms.Count(); ++i) {
        const std::string& text = TermLocked(i)->text;
        if (text.size() >= typed.size() && text.compare(0, typed.size(), typed) == 0) {
            completion = text;
            return true;
        }
    }
    return false;
}

void CSearchTermCache::RemoveTerm(const std::string& text) {
    std::lock_guard<std::mutex> guard(m_lock);
    int index = FindIndexLocked(text);
    if (index < 0) return;
    delete TermLocked(index);
    m_terms.RemoveAt(index);
}

void CSearchTermCache::ClearTerms() {
    std::lock_guard<std::mutex> guard(m_lock);
    ClearLocked();
}

void CSearchTermCache::ClearLocked() {
    for (int i = 0; i < m_terms.Count(); ++i) delete TermLocked(i);
    m_terms.Reset();
}

void CSearchTermCache::LoadIfEmpty() {
    std::lock_guard<std::mutex> guard(m_lock);
    if (m_terms.Count() == 0) MergeLocked();
}

int CSearchTermCache::Count() {
    std::lock_guard<std::mutex> guard(m_lock);
    return m_terms.Count();
}

bool CSearchTermCache::TermAt(int index, std::string& text) {
    std::lock_guard<std::mutex> guard(m_lock);
    if (index < 0 || index >= m_terms.Count()) return false;
    text = TermLocked(index)->text;
    return true;
}

bool DecodeSearchTerms(const uint8_t* p, const uint8_t* end, std::vector<CSearchTerm>* out) {
    return ForEachStoredTerm(p, end, [out](int32_t time, std::string_view text) {
        out->push_back(CSearchTerm{time, std::string(text)});
    });
}

void AppendSearchTerm(std::string* record, const CSearchTerm& term) {
    le::PutFixed32(record, static_cast<uint32_t>(term.time));
    record->append(term.text.c_str(), term.text.size() + 1);
}

std::string EncodeSearchTerms(const std::vector<CSearchTerm>& terms) {
    std::string record;
    for (const CSearchTerm& term : terms) AppendSearchTerm(&record, term);
    return record;
}
