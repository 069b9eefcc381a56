// The search-term cache: the texts the user searched for, each with the time
// it was last used, kept in memory per process and persisted as the entry
// "__SEARCHTERMS__" of the term store, which every save first merges with
// what other processes wrote.
//
// Record format: items directly after each other, no header and no count:
// time (signed 32-bit little-endian), the text's bytes, one zero byte.
//
// Locking: every public operation runs under the cache's own lock, held for
// the whole operation including the record I/O. The record is read and
// written whole, each under the store mutex; a save holds the store mutex
// from its merge to its write, so two processes saving at once lose no terms.
// Lock order: the cache's lock, then the store mutex, then the error log's
// lock.
#pragma once

#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

#include "platform/pointer_array.h"

class CBodyStore;

struct CSearchTerm {
    int32_t time = 0;  // seconds since 1970, last use
    std::string text;  // exactly as searched
};

class CSearchTermCache {
  public:
    static constexpr const char* kRecordKey = "__SEARCHTERMS__";

    // A cache on g_termStore (looked up at each use), or on the given store.
    CSearchTermCache() = default;
    explicit CSearchTermCache(CBodyStore* store) : m_store(store) {}
    virtual ~CSearchTermCache();
    CSearchTermCache(const CSearchTermCache&) = delete;
    CSearchTermCache& operator=(const CSearchTermCache&) = delete;

    // Finds or appends the term, stamps it with the current time and saves
    // with merging. Returns a copy of the term.
    CSearchTerm Touch(const std::string& text);
    // Merges first when asked, trims to g_settings.SearchTerms, then rewrites
    // the record with the whole list, unless the merge read exactly those
    // bytes. False when the record could not be written (a read-only store
    // says so in the error log once).
    bool Save(bool merge);
    // Adds what the record holds: a later stored time wins; terms only the
    // record knows are appended in record order. Never removes or moves.
    void Merge();
    // Drops the oldest terms (time strictly before now) while more than limit.
    void Trim(int32_t limit);
    // The first term with the same bytes, or false.
    bool FindTerm(const std::string& text, CSearchTerm* found = nullptr);
    // The first term (list order) that begins with typed, case-sensitively.
    bool CompleteTerm(const std::string& typed, std::string& completion);
    // Removes the first term with the same bytes.
    void RemoveTerm(const std::string& text);
    void ClearTerms();
    void LoadIfEmpty();
    int Count();
    // The text of the term at index, or false when out of range.
    bool TermAt(int index, std::string& text);

  private:
    CBodyStore* Store() const;
    int FindIndexLocked(const std::string& text) const;
    CSearchTerm* TermLocked(int index) const;
    void MergeLocked();
    // Merges the bytes of a record read under the store mutex.
    void MergeRecordLocked(const std::string& record);
    void TrimLocked(int32_t limit);
    bool SaveLocked(bool merge);
    void ClearLocked();

    CBodyStore* m_store = nullptr;
    // Guards m_terms. Order (docs/locking.md): an outer lock, taken with no
    // other lock held (never with the store mutex: a search touches its term
    // before it takes the store). Under it the store mutex is taken for the
    // term record's I/O, and with it the store's leaves and the error log.
    // Two caches' locks are never held together.
    mutable std::mutex m_lock;
    CPointerArray m_terms;  // owned CSearchTerm*, in the order they entered
};

// Decodes a whole term record from [p, end) into out, in record order. False
// when the record ends inside a term: the terms before it are given, and a
// term cut inside its text too, with the bytes that are there.
bool DecodeSearchTerms(const uint8_t* p, const uint8_t* end, std::vector<CSearchTerm>* out);
// Appends one term's item to a record.
void AppendSearchTerm(std::string* record, const CSearchTerm& term);
// The record of terms, in list order.
std::string EncodeSearchTerms(const std::vector<CSearchTerm>& terms);

extern CSearchTermCache g_termCache;
