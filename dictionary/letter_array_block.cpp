// One letter array as a block of the words record: slot items in letter-code
// order (letter, child, coded mask), then a 0 byte. Dead letters are not
// written. See docs/formats-dictionary.md.
#include <cstdint>

#include "dictionary/letter_array.h"
#include "dictionary/mask_code.h"
#include "dictionary/record_io.h"

void CDictionaryLetterArray::AppendBlock(std::string& out, const PageMask& filter) const {
    const int count = FilledCount();
    for (int k = 0; k < count; ++k) {
        const CDictionaryLetter& slot = m_slots[k];
        if (!slot.pages.Any() && slot.child == -1) continue;  // dead letter
        out.push_back(static_cast<char>(slot.letter));
        le::PutFixed32(&out, static_cast<uint32_t>(slot.child));
        AppendMaskCode(slot.pages & filter, out);
    }
    out.push_back('\0');
}

bool CDictionaryLetterArray::ReadBlock(CBlobStream& in, const PageMask& filter, uint32_t arrayCount,
                                       uint32_t ownIndex) {
    uint64_t remembered = 0;
    for (;;) {
        uint8_t letter = 0;
        if (!records::ReadU8(in, &letter)) return false;
        if (letter == 0) break;
        CDictionaryLetter item;
        item.letter = letter;
        if (!records::ReadI32(in, &item.child)) return false;
        // Children always lie after their parent: a record whose children
        // point back could make the tree a cycle, so it is refused.
        if (item.child != -1 &&
            (item.child < 0 || static_cast<uint32_t>(item.child) >= arrayCount ||
             static_cast<uint32_t>(item.child) <= ownIndex))
            return false;
        if (!ReadMaskCode(in, filter, &item.pages)) return false;
        PlaceSlot(item);  // a refused item is logged and skipped
        remembered |= letters::LetterBit(letter);
    }
    m_present = remembered;
    return true;
}
