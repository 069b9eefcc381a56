// PageMask: a set of 256 page bits; bit n stands for the page whose mask
// number is n in one dictionary. Eight 32-bit words, bit n in word n / 32.
// Asking for a bit of 256 or more is a programming error (asserted).
#pragma once

#include <bit>
#include <cassert>
#include <cstdint>

class PageMask {
  public:
    static constexpr int kBits = 256;
    static constexpr int kWords = 8;

    constexpr PageMask() : m_words{} {}

    static constexpr PageMask Empty() { return PageMask(); }
    static constexpr PageMask Full() {
        PageMask m;
        for (auto& w : m.m_words) w = 0xFFFFFFFFu;
        return m;
    }
    // Bits first..last inclusive (empty when first > last); both in 0..255.
    static constexpr PageMask Range(int first, int last) {
        PageMask m;
        for (int w = 0; w < kWords; ++w) {
            const int lo = first > w * 32 ? first : w * 32;
            const int hi = last < w * 32 + 31 ? last : w * 32 + 31;
            if (lo > hi) continue;
            const int count = hi - lo + 1;
            const uint32_t run = count == 32 ? 0xFFFFFFFFu : ((1u << count) - 1u);
            m.m_words[w] = run << (lo - w * 32);
        }
        return m;
    }
    static constexpr PageMask Single(int n) {
        PageMask m;
        m.Set(n);
        return m;
    }

    constexpr void Set(int n) {
        assert(n >= 0 && n < kBits);
        m_words[n >> 5] |= 1u << (n & 31);
    }
    constexpr void Clear(int n) {
        assert(n >= 0 && n < kBits);
        m_words[n >> 5] &= ~(1u << (n & 31));
    }
    constexpr bool Test(int n) const {
        assert(n >= 0 && n < kBits);
        return (m_words[n >> 5] >> (n & 31)) & 1u;
    }

    constexpr bool Any() const {
        for (uint32_t w : m_words)
            if (w) return true;
        return false;
    }
    constexpr int Count() const {
        int c = 0;
        for (uint32_t w : m_words) c += std::popcount(w);
        return c;
    }
    // Lowest set bit, or -1 when the mask is empty.
    constexpr int Lowest() const {
        for (int i = 0; i < kWords; ++i)
            if (m_words[i]) return i * 32 + std::countr_zero(m_words[i]);
        return -1;
    }

    constexpr PageMask& operator&=(const PageMask& o) {
        for (int i = 0; i < kWords; ++i) m_words[i] &= o.m_words[i];
        return *this;
    }
    constexpr PageMask& operator|=(const PageMask& o) {
        for (int i = 0; i < kWords; ++i) m_words[i] |= o.m_words[i];
        return *this;
    }
    constexpr PageMask& AndNot(const PageMask& o) {
        for (int i = 0; i < kWords; ++i) m_words[i] &= ~o.m_words[i];
        return *this;
    }
    friend constexpr PageMask operator&(PageMask a, const PageMask& b) { return a &= b; }
    friend constexpr PageMask operator|(PageMask a, const PageMask& b) { return a |= b; }
    friend constexpr PageMask AndNot(PageMask a, const PageMask& b) { return a.AndNot(b); }
    friend constexpr bool operator==(const PageMask& a, const PageMask& b) {
        for (int i = 0; i < kWords; ++i)
            if (a.m_words[i] != b.m_words[i]) return false;
        return true;
    }

    // Shifts every bit up (towards 255) or down by k positions; bits shifted
    // past either end are lost, vacated positions are clear.
    constexpr PageMask ShiftedUp(int k) const {
        PageMask r;
        if (k >= kBits) return r;
        if (k <= 0) return k == 0 ? *this : ShiftedDown(-k);
        for (int n = kBits - 1; n >= k; --n)
            if (Test(n - k)) r.Set(n);
        return r;
    }
    constexpr PageMask ShiftedDown(int k) const {
        PageMask r;
        if (k >= kBits) return r;
        if (k <= 0) return k == 0 ? *this : ShiftedUp(-k);
        for (int n = 0; n + k < kBits; ++n)
            if (Test(n + k)) r.Set(n);
        return r;
    }

    constexpr uint32_t Word(int i) const { return m_words[i]; }

  private:
    uint32_t m_words[kWords];
};
