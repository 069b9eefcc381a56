// One letter array as a block of the words record: slot items in letter-code
// order (letter, child, coded mask), then a 0 byte. Dead letters are not
// written. See docs/formats-dictionary.md.
#include <cstdint>
#include <cstring>

#include "dictionary/letter_array.h"
#include "dictionary/mask_code.h"
#include "platform/le_coding.h"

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

bool CDictionaryLetterArray::ReadBlock(const uint8_t** p, const uint8_t* end,
                                       const PageMask& filter, uint32_t arrayCount,
                                       uint32_t ownIndex) {
    // The slots are gathered in letter-code order on the stack (placed as
    // PlaceSlot places them) and the heap block is made once at the end.
    alignas(CDictionaryLetter) unsigned char storage[64 * sizeof(CDictionaryLetter)];
    uint64_t filled = m_filled;
    int count = filled ? FilledCount() : 0;
    if (count > 0)
        std::memcpy(storage, m_slots, static_cast<size_t>(count) * sizeof(CDictionaryLetter));

    uint64_t remembered = 0;
    bool ok = true;
    for (;;) {
        uint8_t letter = 0;
        if (!le::GetByte(p, end, &letter)) {
            ok = false;
            break;
        }
        if (letter == 0) break;
        CDictionaryLetter item;
        item.letter = letter;
        if (!le::GetSigned32(p, end, &item.child)) {
            ok = false;
            break;
        }
        // Children always lie after their parent: a record whose children
        // point back could make the tree a cycle, so it is refused.
        if (item.child != -1 &&
            (item.child < 0 || static_cast<uint32_t>(item.child) >= arrayCount ||
             static_cast<uint32_t>(item.child) <= ownIndex)) {
            ok = false;
            break;
        }
        if (!ReadMaskCode(p, end, filter, &item.pages)) {
            ok = false;
            break;
        }
        remembered |= letters::LetterBit(letter);
        const int code = CodeForPlacing(letter);  // a refused item is logged and skipped
        if (code == 0) continue;
        const uint64_t bit = uint64_t{1} << (code - 1);
        // Letters come in code order, so a new slot usually goes last.
        const int rank = (filled & ~(bit - 1)) == 0 ? count : CountBits(filled & (bit - 1));
        if (!(filled & bit)) {
            if (rank < count)
                std::memmove(storage + static_cast<size_t>(rank + 1) * sizeof(CDictionaryLetter),
                             storage + static_cast<size_t>(rank) * sizeof(CDictionaryLetter),
                             static_cast<size_t>(count - rank) * sizeof(CDictionaryLetter));
            filled |= bit;
            ++count;
        }
        std::memcpy(storage + static_cast<size_t>(rank) * sizeof(CDictionaryLetter), &item,
                    sizeof item);
    }
    AdoptSlots(storage, count, filled);
    if (ok) m_present = remembered;
    return ok;
}
