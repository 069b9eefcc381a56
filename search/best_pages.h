// The best pages of a ranked walk so far (search/ranked_search.cpp). Pages go
// by score, the best first, and equal scores by address; an address is read
// only for a page still among the best when the walk ends. So every page
// whose score ties the worst of the best is kept too, until a better page
// leaves it out for sure.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "search/ranked_search.h"

struct PendingPage {
    RankedPage page;     // its address "" until read, unless known at once
    uint32_t group = 0;  // where to read the address: the walk's group
    int maskNumber = -1;
};

class CBestPages {
  public:
    explicit CBestPages(size_t kept) : m_kept(kept) {}

    // Whether a page that scores at most ceiling is sure to stay out.
    bool StaysOut(double ceiling) const {
        return m_best.size() >= m_kept && (m_kept == 0 || ceiling < m_best.front().page.score);
    }

    void Offer(PendingPage&& page) {
        if (m_kept == 0) return;
        if (m_best.size() < m_kept) {
            Push(std::move(page));
            return;
        }
        const double worst = m_best.front().page.score;
        if (page.page.score < worst) return;
        if (page.page.score == worst) {
            m_tied.push_back(std::move(page));
            return;
        }
        std::pop_heap(m_best.begin(), m_best.end(), WorseFirst);
        PendingPage out = std::move(m_best.back());
        m_best.pop_back();
        Push(std::move(page));
        // The page left out still ties the new worst, or it and every tie
        // before it are out for good.
        if (out.page.score == m_best.front().page.score)
            m_tied.push_back(std::move(out));
        else
            m_tied.clear();
    }

    // The best pages in order, at most kept, each address read with
    // readAddress(group, maskNumber) where not known (a page whose address
    // reads as "" is left out).
    template <class ReadAddress>
    std::vector<RankedPage> Finish(ReadAddress&& readAddress) {
        std::vector<RankedPage> pages;
        for (std::vector<PendingPage>* kept : {&m_best, &m_tied})
            for (PendingPage& pending : *kept) {
                if (pending.page.address.empty())
                    pending.page.address = readAddress(pending.group, pending.maskNumber);
                if (!pending.page.address.empty()) pages.push_back(std::move(pending.page));
            }
        m_best.clear();
        m_tied.clear();
        std::sort(pages.begin(), pages.end(), Better);
        if (pages.size() > m_kept) pages.resize(m_kept);
        return pages;
    }

    static bool Better(const RankedPage& a, const RankedPage& b) {
        if (a.score != b.score) return a.score > b.score;
        return a.address < b.address;
    }

  private:
    static bool WorseFirst(const PendingPage& a, const PendingPage& b) {
        return a.page.score > b.page.score;
    }
    void Push(PendingPage&& page) {
        m_best.push_back(std::move(page));
        std::push_heap(m_best.begin(), m_best.end(), WorseFirst);
    }

    size_t m_kept;
    std::vector<PendingPage> m_best;  // a heap, the worst in front
    std::vector<PendingPage> m_tied;  // left out, each tying the worst of m_best
};
