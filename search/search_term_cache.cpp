#include "search/search_term_cache.h"

#include <cstring>
#include <ctime>
#include <string_view>
#include <unordered_map>

#include "platform/le_coding.h"
#include "services/settings.h"
#include "store/body_store.h"
#include "store/entry_stream.h"
#include "store/named_mutex.h"
#include "store/process_stores.h"

namespace {

int32_t CurrentTime() { return static_cast<int32_t>(std::time(nullptr)); }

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

void CSearchTermCache::Save(bool merge) {
    std::lock_guard<std::mutex> guard(m_lock);
    SaveLocked(merge);
}

void CSearchTermCache::SaveLocked(bool merge) {
    CBodyStore* store = Store();
    if (store == nullptr) return;
    // The store mutex is held from the merge to the write, so that no other
    // process can store its terms in between and have them overwritten by a
    // list that never saw them. The mutex is re-entrant: the streams below
    // take it again.
    CMclAutoLock storeLock(store->Mutex());
    if (merge) MergeLocked();
    TrimLocked(g_settings.SearchTerms);
    CEntryStream stream(*store, kRecordKey, "w");
    for (int i = 0; i < m_terms.Count(); ++i) {
        const CSearchTerm* term = TermLocked(i);
        uint8_t time[4];
        le::EncodeFixed32(time, static_cast<uint32_t>(term->time));
        stream.Write(time, 4, 1);
        stream.Write(term->text.c_str(), 1, static_cast<uint32_t>(term->text.size() + 1));
    }
    stream.Close();
}

void CSearchTermCache::Merge() {
    std::lock_guard<std::mutex> guard(m_lock);
    MergeLocked();
}

void CSearchTermCache::MergeLocked() {
    CBodyStore* store = Store();
    if (store == nullptr) return;
    // The record is read in one piece (as far as the file holds it) and
    // taken apart in memory.
    std::string record;
    {
        CEntryStream stream(*store, kRecordKey, "r");
        record.resize(stream.Capacity());
        record.resize(stream.Read(record.data(), 1, static_cast<uint32_t>(record.size())));
        stream.Close();
    }
    // Where each text is in the list (its first place, as FindIndexLocked).
    std::unordered_map<std::string_view, int> places;
    for (int i = m_terms.Count() - 1; i >= 0; --i) places[TermLocked(i)->text] = i;

    size_t at = 0;
    bool more = true;
    while (more && at < record.size()) {
        if (record.size() - at < 4) break;
        const int32_t time =
            le::DecodeSigned32(reinterpret_cast<const uint8_t*>(record.data() + at));
        at += 4;
        const size_t zero = record.find('\0', at);
        if (zero == std::string::npos) more = false;  // the entry ends inside the text
        const size_t textEnd = more ? zero : record.size();
        std::string text = record.substr(at, textEnd - at);
        at = more ? zero + 1 : record.size();
        const auto place = places.find(text);
        if (place != places.end()) {
            CSearchTerm* term = TermLocked(place->second);
            if (term->time < time) term->time = time;
        } else {
            auto* term = new CSearchTerm{time, std::move(text)};
            if (!m_terms.Append(term)) {
                delete term;
                break;
            }
            places.emplace(term->text, m_terms.Count() - 1);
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
    while (p != end) {
        if (end - p < 4) return false;
        CSearchTerm term;
        term.time = le::DecodeSigned32(p);
        p += 4;
        const auto* zero =
            static_cast<const uint8_t*>(std::memchr(p, 0, static_cast<size_t>(end - p)));
        if (!zero) return false;
        term.text.assign(reinterpret_cast<const char*>(p), static_cast<size_t>(zero - p));
        out->push_back(std::move(term));
        p = zero + 1;
    }
    return true;
}
