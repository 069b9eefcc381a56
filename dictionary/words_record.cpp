// The words record of a dictionary: version, array count, then one block per
// letter array. WriteWords, ReadWords and ReadWordsRecord; see
// docs/formats-dictionary.md.
#include <vector>

#include "dictionary/dictionary.h"
#include "platform/le_coding.h"

void CDictionary::WriteWords(std::string* out, const PageMask& filter,
                             std::vector<uint32_t>* blockStart) const {
    const PageMask f = AndNot(filter, masks.removed);
    if (blockStart) {
        blockStart->clear();
        blockStart->reserve(m_arrays.size());
    }
    const size_t recordStart = out->size();
    const bool copyStored = m_stored && f == PageMask::Full();
    if (m_stored && !copyStored) {
        // Leaving pages out changes masks everywhere: every block is parsed.
        for (size_t i = 0; i < m_arrays.size(); ++i)
            if (IsStored(i)) ParseStored(static_cast<int32_t>(i));
    }
    if (copyStored) out->reserve(out->size() + m_stored->record.size() + 4096);
    out->push_back(static_cast<char>(kWordsRecordVersion));
    le::PutFixed32(out, static_cast<uint32_t>(m_arrays.size()));
    for (size_t i = 0; i < m_arrays.size();) {
        if (copyStored && IsStored(i)) {
            // A run of arrays never parsed is one stretch of the record.
            size_t last = i;
            while (last + 1 < m_arrays.size() && IsStored(last + 1)) ++last;
            const WordsRecordLayout& layout = m_stored->layout;
            const uint32_t start = layout.blockStart[i];
            if (blockStart) {
                const size_t at = out->size() - recordStart;
                for (size_t j = i; j <= last; ++j)
                    blockStart->push_back(static_cast<uint32_t>(at + layout.blockStart[j] - start));
            }
            out->append(m_stored->record, start,
                        layout.BlockEnd(static_cast<uint32_t>(last)) - start);
            i = last + 1;
            continue;
        }
        if (blockStart) blockStart->push_back(static_cast<uint32_t>(out->size() - recordStart));
        m_arrays[i].AppendBlock(*out, f);
        ++i;
    }
}

bool CDictionary::ReadWords(const uint8_t** p, const uint8_t* end, const PageMask& filter) {
    if (ReadWordsInto(p, end, filter)) return true;
    // A half-read tree may hold children that point past the arrays read.
    Reset();
    return false;
}

bool CDictionary::ReadWordsRecord(std::string record, const PageMask& filter) {
    WordsRecordLayout layout;
    // Silent: a record with a refused letter is not as written, and is read
    // whole below, which logs it.
    if (AndNot(filter, masks.removed) == PageMask::Full() &&
        ScanWordsRecord(record, &layout, RefusedLetters::kSilent) && layout.asWritten) {
        Reset();
        version = kWordsRecordVersion;
        m_arrays.resize(layout.arrayCount);
        std::vector<uint8_t> unparsed(layout.arrayCount, 1);
        m_stored.reset(new StoredArrays{std::move(record), std::move(layout), std::move(unparsed)});
        return true;
    }
    const uint8_t* p = le::BytesOf(record);
    return ReadWords(&p, p + record.size(), filter);
}

void CDictionary::ParseStored(int32_t index) const {
    const WordsRecordLayout& layout = m_stored->layout;
    const auto i = static_cast<uint32_t>(index);
    const uint8_t* p = le::BytesOf(m_stored->record) + layout.blockStart[i];
    const uint8_t* const end = le::BytesOf(m_stored->record) + layout.BlockEnd(i);
    m_stored->unparsed[i] = 0;
    // Cannot fail: the whole record was checked when it was read.
    m_arrays[i].ReadBlock(&p, end, PageMask::Full(), layout.arrayCount, i);
}

bool CDictionary::ReadWordsInto(const uint8_t** p, const uint8_t* end, const PageMask& filter) {
    Reset();
    if (!le::GetByte(p, end, &version) || version > kWordsRecordVersion) return false;
    const PageMask f = AndNot(filter, masks.removed);
    uint32_t arrayCount = 0;
    if (!le::GetFixed32(p, end, &arrayCount)) return false;
    // Every block takes at least one byte, so the arrays appended are bounded
    // by the record's length, not by the count it claims; room for them all
    // is made ahead only when the bytes left can hold that many blocks.
    if (arrayCount <= static_cast<size_t>(end - *p)) m_arrays.reserve(arrayCount);
    for (uint32_t i = 0; i < arrayCount; ++i) {
        if (i > 0) AppendArray();
        if (!m_arrays[i].ReadBlock(p, end, f, arrayCount, i)) return false;
    }
    return ChildrenFormTree();
}

bool CDictionary::ChildrenFormTree() const {
    // Each child already lies after its parent; here no array may be the
    // child of two slots (shared arrays would make walks explode).
    std::vector<bool> claimed(m_arrays.size(), false);
    for (const CDictionaryLetterArray& array : m_arrays) {
        const CDictionaryLetter* slots = array.FilledSlots();
        for (int k = 0, n = array.FilledCount(); k < n; ++k) {
            const int32_t child = slots[k].child;
            if (child == -1) continue;
            if (claimed[static_cast<size_t>(child)]) return false;
            claimed[static_cast<size_t>(child)] = true;
        }
    }
    return true;
}
