// The words record of a dictionary: version, array count, then one block per
// letter array. WriteWords and ReadWords; see docs/formats-dictionary.md.
#include <vector>

#include "dictionary/dictionary.h"
#include "platform/le_coding.h"

namespace {

constexpr uint8_t kWordsVersion = 1;

}  // namespace

void CDictionary::WriteWords(std::string* out, const PageMask& filter) const {
    const PageMask f = AndNot(filter, masks.removed);
    out->push_back(static_cast<char>(kWordsVersion));
    le::PutFixed32(out, static_cast<uint32_t>(m_arrays.size()));
    for (const CDictionaryLetterArray& array : m_arrays) array.AppendBlock(*out, f);
}

bool CDictionary::ReadWords(const uint8_t** p, const uint8_t* end, const PageMask& filter) {
    if (ReadWordsInto(p, end, filter)) return true;
    // A half-read tree may hold children that point past the arrays read.
    Reset();
    return false;
}

bool CDictionary::ReadWordsInto(const uint8_t** p, const uint8_t* end, const PageMask& filter) {
    Reset();
    if (!le::GetByte(p, end, &version) || version > kWordsVersion) return false;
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
