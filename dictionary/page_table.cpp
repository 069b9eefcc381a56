// CDictionaryMaskTable: mask numbers of the pages of one dictionary and their
// expiry; RangeMask. See page_table.h.
#include "dictionary/page_table.h"

#include <bit>
#include <chrono>

#include "services/error_log.h"
#include "services/settings.h"
#include "services/text_hash.h"

// Only the low 32 bits of the seconds count are kept, through the unsigned casts, and then read as
// signed. Past 2^31 seconds the value turns negative, but IsExpired subtracts as unsigned, so ages
// stay small and positive.
int32_t CDictionaryMaskTable::CurrentTime() {
    const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(
                             std::chrono::system_clock::now().time_since_epoch())
                             .count();
    return static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint64_t>(seconds)));
}

// A linear scan that returns the first entry holding the key. When two entries share a key, later
// ones are never found here.
int CDictionaryMaskTable::FindByKey(uint32_t pageKey) const {
    for (size_t i = 0; i < entries.size(); ++i)
        if (entries[i]->pageKey == pageKey) return static_cast<int>(i);
    return -1;
}

CDictionaryMask* CDictionaryMaskTable::FindByNumber(int maskNumber) {
    for (auto& entry : entries)
        if (entry->maskNumber == maskNumber) return entry.get();
    return nullptr;
}

const CDictionaryMask* CDictionaryMaskTable::FindByNumber(int maskNumber) const {
    // Delegates to the non-const lookup, which writes nothing, so casting away const never
    // modifies the table.
    return const_cast<CDictionaryMaskTable*>(this)->FindByNumber(maskNumber);
}

PageMask CDictionaryMaskTable::MaskForKey(uint32_t pageKey) const {
    const int i = FindByKey(pageKey);
    if (i < 0) return PageMask();
    const int number = entries[static_cast<size_t>(i)]->maskNumber;
    // A number of 256 or more owns no bit, so it gives the empty mask rather than tripping the
    // assert in Single.
    return number < PageMask::kBits ? PageMask::Single(number) : PageMask();
}

PageMask CDictionaryMaskTable::AddPage(const IPageNameFile& names, const char* pageName,
                                       uint32_t pageKey) {
    auto entry = std::make_unique<CDictionaryMask>();
    entry->pageKey = pageKey == kNoPageKey ? PageKeyHash(pageName) : pageKey;
    PageMask used;
    for (const auto& e : entries)
        if (e->maskNumber < PageMask::kBits) used.Set(e->maskNumber);
    // Lowest free number: countr_one counts the low set bits of a word, and only a full word (32
    // ones) lets the count run on into the next. For example, word 0 all ones and word 1 = 0b0111
    // gives 32 + 3 = 35; all eight words full gives 256.
    int number = 0;
    for (int w = 0; w < PageMask::kWords; ++w) {
        const int ones = std::countr_one(used.Word(w));
        number += ones;
        if (ones < 32) break;
    }
    if (number >= PageMask::kBits) {
        LogError("Bad mask created %d m_size=%d %d", number, m_size, 311);
        return PageMask();
    }
    entry->maskNumber = static_cast<uint16_t>(number);
    entry->time = CurrentTime();
    // The name is written before the entry is pushed, so a failed write leaves the entries and
    // m_size as they were.
    if (!names.WriteName(number, pageName)) {
        // Without its address the page could never be shown: it is not added.
        LogError("Unable to save the address of page %d: %s", number, pageName);
        return PageMask();
    }
    entries.push_back(std::move(entry));
    ++m_size;
    // The number is owned again, so it leaves removed.
    removed.Clear(number);
    return PageMask::Single(number);
}

bool CDictionaryMaskTable::IsExpired(const CDictionaryMask& entry, bool force) const {
    if (force) return true;
    // Uses the table's now (set by ReadPages), not the clock. Example: now wrapped to -2147483640
    // (unsigned 2147483656) and time 2147483000 gives age 656.
    const auto age =
        static_cast<int32_t>(static_cast<uint32_t>(now) - static_cast<uint32_t>(entry.time));
    return age > g_settings.PageExpirySeconds;
}

bool CDictionaryMaskTable::RemovePage(const char* pageName, bool force) {
    return RemovePageKey(PageKeyHash(pageName), force);
}

bool CDictionaryMaskTable::RemovePageKey(uint32_t pageKey, bool force) {
    const int i = FindByKey(pageKey);
    if (i < 0) return false;
    if (!IsExpired(*entries[static_cast<size_t>(i)], force)) return false;
    RemoveAt(i);
    return true;
}

void CDictionaryMaskTable::RemoveAt(int position) {
    if (position < 0 || position >= static_cast<int>(entries.size())) return;
    const int number = entries[static_cast<size_t>(position)]->maskNumber;
    if (number < PageMask::kBits) removed.Set(number);  // a bad number owns no bit
    entries.erase(entries.begin() + position);
    // m_size is recomputed from the vector rather than decremented.
    m_size = static_cast<int32_t>(entries.size());
}

std::string CDictionaryMaskTable::PageName(int maskNumber, const IPageNameFile& names) const {
    // The page-name file is read only for a number that some entry holds.
    if (!FindByNumber(maskNumber)) return std::string();
    return names.ReadName(maskNumber);
}

void CDictionaryMaskTable::Clear() {
    entries.clear();
    m_size = 0;
    removed = PageMask();
}

// Example: side 1, n = 10 gives 11..255; n = -1 or below gives 0..255. Side 0, n = 300 gives
// 0..255. The early return for n >= 255 keeps n + 1 from overflowing.
PageMask RangeMask(int32_t n, int32_t side) {
    int first = 0, last = PageMask::kBits - 1;  // inclusive range of numbers
    if (side == 1) {
        if (n >= PageMask::kBits - 1) return PageMask();
        first = n < -1 ? 0 : n + 1;
    } else if (side == 0) {
        if (n < 0) return PageMask();
        last = n >= PageMask::kBits - 1 ? PageMask::kBits - 1 : n;
    }
    return PageMask::Range(first, last);
}
