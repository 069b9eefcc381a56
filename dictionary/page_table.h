// The page table of one dictionary: which page owns which mask number and the
// expiry of entries. The addresses themselves live in the group's page-name
// file, which the store keeps (store/page_name_file.h) and hands in through
// IPageNameFile. Belongs to one CDictionary and one thread; no lock. The
// page-name file is read and written only while the store mutex is held.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "dictionary/page_mask.h"

// A page key that stands for no page (a table that keeps or looks for none).
inline constexpr uint32_t kNoPageKey = 0xFFFFFFFFu;

// Where the addresses of a group's pages live, by mask number.
class IPageNameFile {
  public:
    // Records name as the address of number; false when it cannot be written.
    virtual bool WriteName(int maskNumber, const char* pageName) const = 0;
    // The address recorded for number, or "" when there is none; at most
    // 3999 characters.
    virtual std::string ReadName(int maskNumber) const = 0;

  protected:
    ~IPageNameFile() = default;
};

struct CDictionaryMask {
    int32_t time = 0;         // creation time, seconds since 1970 UTC
    uint16_t maskNumber = 0;  // 0..255
    uint32_t pageKey = kNoPageKey;
};

class CDictionaryMaskTable {
  public:
    static constexpr int kCapacity = 256;

    bool HasRoom() const { return m_size < kCapacity; }
    bool IsEmpty() const { return m_size == 0; }
    int FindByKey(uint32_t pageKey) const;          // position or -1
    CDictionaryMask* FindByNumber(int maskNumber);  // or null
    const CDictionaryMask* FindByNumber(int maskNumber) const;
    PageMask MaskForKey(uint32_t pageKey) const;
    // Gives the page the lowest free mask number and records its name in the
    // page-name file. The entry's key is pageKey (the store chooses it, see
    // store/page_key_probe.h), or PageKeyHash(pageName) when that is
    // kNoPageKey. With every number taken it logs "Bad mask created %d
    // m_size=%d %d" (311) and gives the empty mask; when the name cannot be
    // written it logs that and gives the empty mask, adding nothing.
    // REQUIRES: the store mutex is held (page-name file).
    PageMask AddPage(const IPageNameFile& names, const char* pageName,
                     uint32_t pageKey = kNoPageKey);
    // Removes the entry of PageKeyHash(pageName) / of pageKey when it is
    // expired or force is set; false when there is none or it is kept.
    bool RemovePage(const char* pageName, bool force);
    bool RemovePageKey(uint32_t pageKey, bool force);
    // Removes the entry at position (out of range: nothing); its number
    // joins removed.
    void RemoveAt(int position);
    // The name stored for a number, or "" (also when no entry holds it);
    // at most 3999 characters. REQUIRES: the store mutex is held.
    std::string PageName(int maskNumber, const IPageNameFile& names) const;
    void Clear();
    // The expiry test of one entry: forced, or now - time (signed 32-bit,
    // wrapping) strictly greater than g_settings.PageExpirySeconds.
    bool IsExpired(const CDictionaryMask& entry, bool force) const;

    // The current time in seconds since 1970 UTC, as a signed 32-bit number
    // (wrapping after 2038; expiry differences stay right across the wrap).
    static int32_t CurrentTime();

    int32_t now = 0;  // set to CurrentTime() when the entries are read
    PageMask removed;
    std::vector<std::unique_ptr<CDictionaryMask>> entries;
    int32_t m_size = 0;
};

// side 1: numbers above n; side 0: numbers 0..n; any other side: all 256.
PageMask RangeMask(int32_t n, int32_t side);
