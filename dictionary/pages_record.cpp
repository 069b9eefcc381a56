// The pages record of a dictionary: version, entry count, the page keys as
// one block, then mask number and time of each entry. WritePages,
// ReadPageKeys and ReadPages; see docs/formats-dictionary.md.
#include <vector>

#include "dictionary/dictionary.h"
#include "dictionary/record_io.h"
#include "services/error_log.h"

namespace {

constexpr uint8_t kPagesVersion = 1;

}  // namespace

bool CDictionary::WritePages(CBlobStream& out,
                             const PageMask& /*filter: the record holds no masks*/) {
    bool ok = true;
    std::string bytes;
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
    if (!records::WriteBytes(out, bytes)) return false;
    return ok;
}

bool CDictionary::ReadPageKeys(CBlobStream& in, uint32_t pageKey, int* outPosition) {
    if (outPosition) *outPosition = -1;
    masks.Clear();
    records::RecordReader reader(in);
    if (!reader.ReadU8(&version) || version > kPagesVersion) return false;
    int32_t count = 0;
    if (!reader.ReadI32(&count) || count < 0 || count > CDictionaryMaskTable::kCapacity)
        return false;
    if (count == 0) return true;
    const uint32_t keyBytes = static_cast<uint32_t>(count) * 4;
    // The keys are one block: decoded in place when the stream has its bytes
    // in memory, else read as one item.
    uint32_t available = 0;
    const uint8_t* keys = reader.Peek(&available);
    std::vector<uint8_t> copy;
    if (!keys) {
        copy.resize(keyBytes);
        if (!reader.ReadBytes(copy.data(), keyBytes)) return false;
        keys = copy.data();
    } else {
        if (available < keyBytes) return false;
        reader.Consume(keyBytes);
    }
    masks.entries.reserve(static_cast<size_t>(count));
    for (int32_t i = 0; i < count; ++i) {
        auto entry = std::make_unique<CDictionaryMask>();
        entry->pageKey = le::DecodeFixed32(keys + static_cast<size_t>(i) * 4);
        if (outPosition && entry->pageKey == pageKey) *outPosition = i;  // the last match wins
        masks.entries.push_back(std::move(entry));
    }
    masks.m_size = count;
    return true;
}

bool CDictionary::ReadPages(CBlobStream& in, bool expire, uint32_t keepKey) {
    Reset();
    if (!ReadPageKeys(in)) return false;
    records::RecordReader reader(in);  // after ReadPageKeys has moved the stream past the keys
    masks.now = CDictionaryMaskTable::CurrentTime();
    const int32_t count = masks.m_size;
    int32_t i = 0;  // position of the entry the next pair belongs to
    for (int32_t k = 0; k < count; ++k) {
        uint16_t number = 0;
        int32_t time = 0;
        if (!reader.ReadU16(&number) || !reader.ReadI32(&time)) return false;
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
