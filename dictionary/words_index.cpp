// The words record read in place (see words_index.h).
#include "dictionary/words_index.h"

#include "dictionary/letter_table.h"
#include "dictionary/mask_code.h"
#include "platform/le_coding.h"
#include "services/error_log.h"

namespace {

constexpr uint8_t kWordsVersion = 1;
constexpr uint8_t kEmptyLetter = 255;
constexpr size_t kChildBytes = 4;

// Steps over one mask code as ReadMaskCode reads it; false where it fails.
inline __attribute__((always_inline)) bool SkipMaskCode(const uint8_t** p, const uint8_t* end) {
    int i = 0;
    const uint8_t* q = *p;
    // Each byte covers one number at least, so a code ends or fails within
    // kBits bytes: with that many left, no byte needs the end check.
    if (end - q >= PageMask::kBits) {
        for (;;) {
            const uint8_t b = *q++;
            i += b;
            if (i >= PageMask::kBits) {
                if (i > PageMask::kBits) return false;
                break;
            }
            if (b != 255 && ++i == PageMask::kBits) break;
        }
        *p = q;
        return true;
    }
    while (i < PageMask::kBits) {
        if (q == end) return false;
        const uint8_t b = *q++;
        if (i + b > PageMask::kBits) return false;
        i += b;
        if (i == PageMask::kBits) break;
        if (b != 255) ++i;
    }
    *p = q;
    return true;
}

// The letter code an item is placed at, or 0 when reading refuses its letter
// (logged with the words CDictionaryLetterArray::PlaceSlot uses).
int PlacedCode(uint8_t letter) {
    if (letter == kEmptyLetter) {
        LogError("corrupted letter %c %d", letter, 56);
        return 0;
    }
    const int code = letters::LetterCode(letter);
    if (code == 0) LogError("corrupted letter %c %d", letter, 61);
    return code;
}

}  // namespace

bool CWordsIndex::Build(std::string record) {
    m_record = std::move(record);
    m_strideStart.clear();
    m_length.clear();
    m_longLength.clear();
    m_sound = false;
    std::vector<uint32_t> blockStart;
    const uint8_t* const begin = le::BytesOf(m_record);
    const uint8_t* const end = begin + m_record.size();
    const uint8_t* p = begin;
    uint8_t version = 0;
    uint32_t arrayCount = 0;
    if (!le::GetByte(&p, end, &version) || version > kWordsVersion) return false;
    if (!le::GetFixed32(&p, end, &arrayCount)) return false;
    // Every block takes a byte at least: a count the bytes cannot hold fails
    // on a short read below, so neither the starts nor the claims are kept.
    const bool countFits = arrayCount <= static_cast<size_t>(end - p);
    std::vector<uint8_t> claimed;  // bytes, not bits: checked for every slot
    if (countFits) {
        blockStart.reserve(arrayCount);
        claimed.assign(arrayCount, 0);
    }
    bool sharedChild = false;
    for (uint32_t index = 0; index < arrayCount; ++index) {
        if (countFits) blockStart.push_back(static_cast<uint32_t>(p - begin));
        // The child of each placed code; a later item of a code replaces an
        // earlier one, as reading places slots.
        int32_t childOf[letters::kCodeCount];
        uint64_t placed = 0;
        for (;;) {
            uint8_t letter = 0;
            int32_t child = 0;
            if (!le::GetByte(&p, end, &letter)) return false;
            if (letter == 0) break;
            if (!le::GetSigned32(&p, end, &child)) return false;
            if (child != -1 && (child < 0 || static_cast<uint32_t>(child) >= arrayCount ||
                                static_cast<uint32_t>(child) <= index))
                return false;
            if (!SkipMaskCode(&p, end)) return false;
            const int code = PlacedCode(letter);
            if (code == 0) continue;
            childOf[code] = child;
            placed |= uint64_t{1} << (code - 1);
        }
        // No array may be the child of two slots (checked once all are read).
        for (uint64_t rest = placed; countFits && rest != 0; rest &= rest - 1) {
            const int32_t child = childOf[__builtin_ctzll(rest) + 1];
            if (child == -1) continue;
            uint8_t& claim = claimed[static_cast<size_t>(child)];
            sharedChild |= claim != 0;
            claim = 1;
        }
    }
    if (sharedChild) return false;
    // Each block runs to the next one's start; the last to the end of the
    // arrays.
    const uint32_t arraysEnd = static_cast<uint32_t>(p - begin);
    m_length.reserve(blockStart.size());
    m_strideStart.reserve(blockStart.size() / kStride + 1);
    for (size_t i = 0; i < blockStart.size(); ++i) {
        if (i % kStride == 0) m_strideStart.push_back(blockStart[i]);
        const uint32_t next = i + 1 < blockStart.size() ? blockStart[i + 1] : arraysEnd;
        const uint32_t length = next - blockStart[i];
        if (length >= kLongBlock) m_longLength.emplace(static_cast<uint32_t>(i), length);
        m_length.push_back(length >= kLongBlock ? kLongBlock : static_cast<uint16_t>(length));
    }
    m_sound = true;
    return true;
}

void CWordsIndex::DropRecord() {
    std::string().swap(m_record);  // frees the bytes (an assignment may keep them)
}

size_t CWordsIndex::HeldBytes() const {
    return m_record.capacity() + m_strideStart.capacity() * sizeof(uint32_t) +
           m_length.capacity() * sizeof(uint16_t) + m_longLength.size() * 32;
}

uint32_t CWordsIndex::BlockLength(uint32_t block) const {
    const uint16_t length = m_length[block];
    return length == kLongBlock ? m_longLength.at(block) : length;
}

uint32_t CWordsIndex::BlockStart(uint32_t block) const {
    uint32_t start = m_strideStart[block / kStride];
    for (uint32_t i = block - block % kStride; i < block; ++i) start += BlockLength(i);
    return start;
}

namespace {

// The item with the letter code of b in the block [p, end), or null when the
// block has none (the last one of that code, as reading places it).
const uint8_t* ItemFor(const uint8_t* p, const uint8_t* end, int code) {
    const uint8_t* found = nullptr;
    while (p < end && *p != 0) {
        if (letters::LetterCode(*p) == code) found = p;
        p += 1 + kChildBytes;
        if (!SkipMaskCode(&p, end)) return found;  // cannot happen: Build checked the record
    }
    return found;
}

}  // namespace

PageMask CWordsIndex::FindWord(const PageMask& filter, const char* word, int length,
                               const IWordsRecordBytes* stored) const {
    // A record of no arrays reads as one empty root.
    if (!m_sound || m_length.empty() || length <= 0 || !word) return PageMask();
    const bool dropped = m_record.empty();
    if (dropped && !stored) return PageMask();
    const auto* bytes = reinterpret_cast<const uint8_t*>(word);
    std::vector<uint8_t> read;  // the block read from stored, without the record
    uint32_t current = 0;
    for (int i = 0; i < length; ++i) {
        const uint8_t b = letters::FoldCase(bytes[i]);
        const int code = letters::LetterCode(b);
        if (code == 0) return PageMask();
        const uint32_t start = BlockStart(current);
        const uint32_t blockLength = BlockLength(current);
        const uint8_t* block;
        if (!dropped) {
            block = le::BytesOf(m_record) + start;
        } else {
            read.resize(blockLength);
            if (!stored->Read(start, read.data(), blockLength)) return PageMask();
            block = read.data();
        }
        const uint8_t* const blockEnd = block + blockLength;
        const uint8_t* item = ItemFor(block, blockEnd, code);
        if (!item) return PageMask();
        const int32_t child = le::DecodeSigned32(item + 1);
        if (i == length - 1) {
            if (*item != b) {
                LogError("CDictionaryLetterArray: corrupt %d", 160);
                return PageMask();
            }
            const uint8_t* p = item + 1 + kChildBytes;
            PageMask pages;
            return ReadMaskCode(&p, blockEnd, filter, &pages) ? pages : PageMask();
        }
        if (child < 0 || static_cast<size_t>(child) >= m_length.size()) return PageMask();
        current = static_cast<uint32_t>(child);
    }
    return PageMask();
}
