// The page table of one dictionary: which page owns which mask number, the
// expiry of entries, and the page-name file that maps numbers to addresses.
// Belongs to one CDictionary and one thread; no lock. The page-name file is
// read and written only while the store mutex is held.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "dictionary/page_mask.h"

struct CDictionaryMask {
    int32_t time = 0;           // creation time, seconds since 1970 UTC
    uint16_t maskNumber = 0;    // 0..255
    uint32_t pageKey = 0xFFFFFFFFu;
};

class CDictionaryMaskTable {
public:
    static constexpr int kCapacity = 256;

    bool HasRoom() const { return m_size < kCapacity; }
    bool IsEmpty() const { return m_size == 0; }
    int FindByKey(uint32_t pageKey) const;               // position or -1
    CDictionaryMask* FindByNumber(int maskNumber);       // or null
    PageMask MaskForKey(uint32_t pageKey) const;
    // Gives the page the lowest free mask number and records its name in the
    // page-name file (section "main", key = number in decimal).
    PageMask AddPage(const std::string& pageNameFile, const char* pageName);
    bool RemovePage(const char* pageName, bool force);
    void RemoveAt(int position);
    // The name stored for a number, or "" (also when no entry holds it).
    std::string PageName(int maskNumber, const std::string& pageNameFile) const;
    void Clear();
    // The expiry test of one entry against now and PageExpirySeconds.
    bool IsExpired(const CDictionaryMask& entry, bool force) const;

    int32_t now = 0;
    PageMask removed;
    std::vector<std::unique_ptr<CDictionaryMask>> entries;
    int32_t m_size = 0;
};

// side 1: numbers above n; side 0: numbers 0..n; any other side: all 256.
PageMask RangeMask(int32_t n, int32_t side);
