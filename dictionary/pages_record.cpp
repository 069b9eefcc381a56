// The pages record of a dictionary: version, entry count, the page keys as
// one block, then mask number and time of each entry. WritePages,
// ReadPageKeys and ReadPages; see docs/formats-dictionary.md.
#include "dictionary/dictionary.h"
#include "platform/le_coding.h"
#include "services/error_log.h"

namespace {

constexpr uint8_t kPagesVersion = 1;

}  // namespace

bool CDictionary::WritePages(std::string* out,
                             const PageMask& /*filter: the record holds no masks*/) const {
    bool ok = true;
    std::string& bytes = *out;
    bytes.push_back(static_cast<char>(kPagesVersion));
    le::PutFixed32(&bytes, static_cast<uint32_t>(masks.m_size));
    for (const auto& entry : masks.entries) le::PutFixed32(&bytes, entry->pageKey);
    for (const auto& entry : masks.entries) {
        if (entry->maskNumber >= PageMask::kBits) {
            LogError("saving bad mask %d %d", entry->maskNumber, 59);
            ok = false;
            continue;
        }
        le::PutFixed16(&bytes, entry->maskNumber);
        le::PutFixed32(&bytes, static_cast<uint32_t>(entry->time));
    }
    return ok;
}

bool CDictionary::ReadPageKeys(const uint8_t** p, const uint8_t* end, uint32_t pageKey,
                               int* outPosition) {
    if (outPosition) *outPosition = -1;
    masks.Clear();
    int32_t count = 0;
    if (!le::GetByte(p, end, &version) || version > kPagesVersion) return false;
    if (!le::GetSigned32(p, end, &count) || count < 0 || count > CDictionaryMaskTable::kCapacity)
        return false;
    if (count == 0) return true;
    // The keys are one block: all of them are there, or none is read.
    const auto keyBytes = static_cast<size_t>(count) * 4;
    if (static_cast<size_t>(end - *p) < keyBytes) return false;
    masks.entries.reserve(static_cast<size_t>(count));
    for (int32_t i = 0; i < count; ++i) {
        auto entry = std::make_unique<CDictionaryMask>();
        le::GetFixed32(p, end, &entry->pageKey);
        if (outPosition && entry->pageKey == pageKey) *outPosition = i;  // the last match wins
        masks.entries.push_back(std::move(entry));
    }
    masks.m_size = count;
    return true;
}

bool CDictionary::ReadPages(const uint8_t** p, const uint8_t* end, bool expire, uint32_t keepKey) {
    Reset();
    if (!ReadPageKeys(p, end)) return false;
    masks.now = CDictionaryMaskTable::CurrentTime();
    const int32_t count = masks.m_size;
    int32_t i = 0;  // position of the entry the next pair belongs to
    for (int32_t k = 0; k < count; ++k) {
        uint16_t number = 0;
        int32_t time = 0;
        // A pair is read whole or not at all.
        if (end - *p < 6) return false;
        le::GetFixed16(p, end, &number);
        le::GetSigned32(p, end, &time);
        CDictionaryMask& entry = *masks.entries[static_cast<size_t>(i)];
        entry.maskNumber = number;
        entry.time = time;
        if (expire && entry.pageKey != keepKey && masks.IsExpired(entry, false)) {
            masks.RemoveAt(i);
        } else if (number >= PageMask::kBits) {
            LogError("bad mask %d %d", number, 177);
            masks.RemoveAt(i);
            return false;
        } else {
            ++i;
        }
    }
    return true;
}
