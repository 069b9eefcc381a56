// The words record read in place (see words_index.h).
#include "dictionary/words_index.h"

#include "dictionary/letter_table.h"
#include "dictionary/mask_code.h"
#include "dictionary/words_record_layout.h"
#include "platform/le_coding.h"
#include "services/error_log.h"

namespace {

// Each item is a letter byte, then a 4-byte signed child block index, then a page-mask code, as
// ItemFor and FindWord step through them.
constexpr size_t kChildBytes = 4;

}  // namespace

// m_sound stays false unless the whole scan passes, and on failure the places are cleared, so
// FindWord finds nothing. The bytes are still kept.
bool CWordsIndex::Build(std::string record) {
    m_record = std::move(record);
    m_sound = false;
    WordsRecordLayout layout;
    if (!ScanWordsRecord(m_record, &layout)) {
        NoteBlocks({}, 0);
        return false;
    }
    NoteBlocks(layout.blockStart, layout.arraysEnd);
    m_sound = true;
    return true;
}

void CWordsIndex::Adopt(std::string record, const std::vector<uint32_t>& blockStart) {
    m_record = std::move(record);
    // The record's full size stands in for arraysEnd, and the writer's starts are taken unchecked.
    NoteBlocks(blockStart, static_cast<uint32_t>(m_record.size()));
    m_sound = true;
}

// Each length is the distance to the next start; the last block ends at arraysEnd. Only every
// kStride-th start is kept: 40 blocks keep the starts of blocks 0, 16 and 32, matching the reserve
// of 40 / 16 + 1 = 3. A length of 0xFFFF or more is stored as kLongBlock, with the true length in
// m_longLength.
void CWordsIndex::NoteBlocks(const std::vector<uint32_t>& blockStart, uint32_t arraysEnd) {
    m_blockCount = static_cast<uint32_t>(blockStart.size());
    m_arraysEnd = arraysEnd;
    m_strideStart.clear();
    m_length.clear();
    m_longLength.clear();
    m_length.reserve(blockStart.size());
    m_strideStart.reserve(blockStart.size() / kStride + 1);
    for (uint32_t i = 0; i < blockStart.size(); ++i) {
        if (i % kStride == 0) m_strideStart.push_back(blockStart[i]);
        const uint32_t end = i + 1 < blockStart.size() ? blockStart[i + 1] : arraysEnd;
        const uint32_t length = end - blockStart[i];
        if (length >= kLongBlock) m_longLength.emplace(i, length);
        m_length.push_back(length >= kLongBlock ? kLongBlock : static_cast<uint16_t>(length));
    }
}

bool PlausibleWordsPlaces(const WordsPlaces& places, uint32_t recordSize) {
    // The number of runs is the count rounded up: 33 blocks give 3 runs. Refusing blockCount 0
    // first means there is at least one run, so front and back below always have an element.
    const uint32_t runs = (places.blockCount + WordsPlaces::kStride - 1) / WordsPlaces::kStride;
    if (places.blockCount == 0 || places.strideStart.size() != runs) return false;
    if (places.arraysEnd > recordSize || places.strideStart.front() != kWordsRecordHeadBytes)
        return false;
    for (size_t i = 1; i < runs; ++i)
        if (places.strideStart[i] <= places.strideStart[i - 1]) return false;
    return places.strideStart.back() < places.arraysEnd;
}

bool CWordsIndex::TakePlaces(WordsPlaces places, uint32_t recordSize, std::string record) {
    // Everything is cleared first, so a refusal leaves an index that finds nothing. m_length stays
    // empty, which is what KnowsOnlyPlaces tests.
    NoteBlocks({}, 0);
    m_record.clear();
    m_sound = false;
    if (!PlausibleWordsPlaces(places, recordSize)) return false;
    if (!record.empty() && record.size() != recordSize) return false;
    m_strideStart = std::move(places.strideStart);
    m_blockCount = places.blockCount;
    m_arraysEnd = places.arraysEnd;
    m_record = std::move(record);
    m_sound = true;
    return true;
}

WordsPlaces CWordsIndex::Places() const {
    if (!m_sound || m_blockCount == 0) return WordsPlaces();
    return WordsPlaces{m_strideStart, m_blockCount, m_arraysEnd};
}

void CWordsIndex::DropRecord() {
    // Swapping with an empty string releases the capacity, which HeldBytes counts.
    std::string().swap(m_record);  // frees the bytes (an assignment may keep them)
}

size_t CWordsIndex::HeldBytes() const {
    // Each long-length map node is counted as a flat 32 bytes.
    return sizeof(CWordsIndex) + m_record.capacity() + m_strideStart.capacity() * sizeof(uint32_t) +
           m_length.capacity() * sizeof(uint16_t) + m_longLength.size() * 32;
}

uint32_t CWordsIndex::BlockLength(uint32_t block) const {
    const uint16_t length = m_length[block];
    return length == kLongBlock ? m_longLength.at(block) : length;
}

uint32_t CWordsIndex::BlockStart(uint32_t block) const {
    // The start of the run, plus the lengths of the earlier blocks in the run. Block 37 is
    // strideStart[2] (block 32) plus the lengths of blocks 32 to 36.
    uint32_t start = m_strideStart[block / kStride];
    for (uint32_t i = block - block % kStride; i < block; ++i) start += BlockLength(i);
    return start;
}

namespace {

// The item with the letter code of b in the block [p, end), or null when the
// block has none (the last one of that code, as reading places it).
const uint8_t* ItemFor(const uint8_t* p, const uint8_t* end, int code) {
    const uint8_t* found = nullptr;
    // Items run until a zero byte or the block's end. Scanning goes on past a match, so the last
    // item with the code wins.
    while (p < end && *p != 0) {
        if (letters::LetterCode(*p) == code) found = p;
        p += 1 + kChildBytes;
        if (!SkipMaskCode(&p, end)) return found;  // cannot happen: Build checked the record
    }
    return found;
}

}  // namespace

bool CWordsIndex::LocateBlock(uint32_t block, const IWordsRecordBytes* stored,
                              std::vector<uint8_t>& read, const uint8_t** begin,
                              const uint8_t** end) const {
    if (KnowsOnlyPlaces()) return LocateByPlaces(block, stored, read, begin, end);
    const uint32_t start = BlockStart(block);
    const uint32_t length = BlockLength(block);
    // With the record held, the block is a pointer into it. Otherwise it is read into read, which
    // is reused, so a previous block's pointers no longer hold after the next call.
    if (!m_record.empty()) {
        *begin = le::BytesOf(m_record) + start;
    } else {
        read.resize(length);
        if (!stored || !stored->Read(start, read.data(), length)) return false;
        *begin = read.data();
    }
    *end = *begin + length;
    return true;
}

bool CWordsIndex::LocateByPlaces(uint32_t block, const IWordsRecordBytes* stored,
                                 std::vector<uint8_t>& read, const uint8_t** begin,
                                 const uint8_t** end) const {
    // The run of blocks that holds block, each block up to it checked.
    const uint32_t run = block / kStride;
    // Only run starts are known, so the whole run is fetched and its blocks are checked one by one
    // from the run's first block up to the wanted one.
    const uint32_t runStart = m_strideStart[run];
    const uint32_t runEnd = run + 1 < m_strideStart.size() ? m_strideStart[run + 1] : m_arraysEnd;
    const uint8_t* p;
    const uint8_t* runLast;
    if (!m_record.empty()) {
        p = le::BytesOf(m_record) + runStart;
    } else {
        read.resize(runEnd - runStart);
        if (!stored || !stored->Read(runStart, read.data(), read.size())) return false;
        p = read.data();
    }
    runLast = p + (runEnd - runStart);
    for (uint32_t b = run * kStride;; ++b) {
        const uint8_t* const blockBegin = p;
        // The loop ends only by reaching block or when CheckWordsBlock refuses, which includes
        // stepping past runLast.
        if (!CheckWordsBlock(&p, runLast, b, m_blockCount)) break;
        if (b < block) continue;
        // The last block of a run ends where the next run starts.
        const bool lastOfRun = (b + 1) % kStride == 0 || b + 1 == m_blockCount;
        // A last block of its run that stops short of runLast means the run's bytes do not match
        // the places.
        if (lastOfRun && p != runLast) break;
        *begin = blockBegin;
        *end = p;
        return true;
    }
    LogError("CDictionaryLetterArray: corrupt %d", 161);
    return false;
}

PageMask CWordsIndex::FindWord(const PageMask& filter, const char* word, int length,
                               const IWordsRecordBytes* stored) const {
    // A record of no arrays reads as one empty root.
    if (!m_sound || m_blockCount == 0 || length <= 0 || !word) return PageMask();
    // The walk starts at block 0, the root, and each letter's item names the block of the next
    // letter.
    const auto* bytes = reinterpret_cast<const uint8_t*>(word);
    std::vector<uint8_t> read;  // blocks read from stored, without the record
    uint32_t current = 0;
    for (int i = 0; i < length; ++i) {
        const uint8_t b = letters::FoldCase(bytes[i]);
        const int code = letters::LetterCode(b);
        // A code of 0 means the byte is not a letter, so no word can hold it.
        if (code == 0) return PageMask();
        const uint8_t* block;
        const uint8_t* blockEnd;
        if (!LocateBlock(current, stored, read, &block, &blockEnd)) return PageMask();
        const uint8_t* item = ItemFor(block, blockEnd, code);
        if (!item) return PageMask();
        const int32_t child = le::DecodeSigned32(item + 1);
        if (i == length - 1) {
            // The item was matched by letter code, but the last byte must equal the folded byte
            // exactly.
            if (*item != b) {
                LogError("CDictionaryLetterArray: corrupt %d", 160);
                return PageMask();
            }
            const uint8_t* p = item + 1 + kChildBytes;
            PageMask pages;
            return ReadMaskCode(&p, blockEnd, filter, &pages) ? pages : PageMask();
        }
        // A child outside the known blocks ends the walk with nothing rather than reading past the
        // arrays.
        if (child < 0 || static_cast<uint32_t>(child) >= m_blockCount) return PageMask();
        current = static_cast<uint32_t>(child);
    }
    return PageMask();
}
