// CKeptByName: what a process keeps of the store's files across opens (a
// bucket's directory, a page-name table, a words record), by name, each with
// the bytes it holds and its last use. Past a budget of bytes the least
// recently used are dropped, never the one kept last. Not locked: its owner
// holds its own lock around every call.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <unordered_map>
#include <utility>

#include "store/least_recently_used.h"

template <typename Value>
class CKeptByName {
  public:
    explicit CKeptByName(size_t budget) : m_budget(budget) {}

    // The value kept under name while stillValid(value) holds, marked as used;
    // a kept value that is no longer valid is dropped. Null when none.
    // stillValid may bring the value up to date (it is given it to change).
    template <typename StillValid>
    const Value* Find(const std::string& name, StillValid stillValid) {
        auto it = m_kept.find(name);
        if (it == m_kept.end()) return nullptr;
        if (!stillValid(it->second.value)) {
            m_heldBytes -= it->second.bytes;
            m_kept.erase(it);
            return nullptr;
        }
        it->second.lastUse = ++m_clock;
        return &it->second.value;
    }

    // Keeps value under name in place of what was there, then drops the least
    // recently used while over the budget.
    void Keep(const std::string& name, Value value, size_t bytes) {
        auto it = m_kept.find(name);
        if (it != m_kept.end()) m_heldBytes -= it->second.bytes;
        m_kept.insert_or_assign(name, Entry{std::move(value), bytes, ++m_clock});
        m_heldBytes += bytes;
        while (m_heldBytes > m_budget && m_kept.size() > 1) {
            auto oldest = LeastRecentlyUsed(m_kept);
            m_heldBytes -= oldest->second.bytes;
            m_kept.erase(oldest);
        }
    }

    void Clear() {
        m_kept.clear();
        m_heldBytes = 0;
    }
    size_t HeldBytes() const { return m_heldBytes; }

  private:
    struct Entry {
        Value value;
        size_t bytes = 0;
        uint64_t lastUse = 0;
    };

    std::unordered_map<std::string, Entry> m_kept;
    size_t m_heldBytes = 0;
    size_t m_budget;
    uint64_t m_clock = 0;
};
