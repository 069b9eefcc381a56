// CDictionary's word side (AddWord, FindWord, Reset) and the depth-first word
// walk CDictionaryWordIterator. See dictionary.h.
#include "dictionary/dictionary.h"

#include "services/error_log.h"

CDictionary::CDictionary() { m_arrays.emplace_back(); }

CDictionary::~CDictionary() = default;

void CDictionary::Reset() {
    // The stored record goes first: while it is kept, IsStored would still mark the low indices of
    // the fresh arrays as unparsed, and At would parse old blocks into them.
    m_stored.reset();
    m_arrays.clear();
    // Index 0 must exist again, since AddWord, FindWord and the word walk all start at the root.
    m_arrays.emplace_back();
}

int CDictionary::ArrayCount() const { return static_cast<int>(m_arrays.size()); }

const CDictionaryLetterArray& CDictionary::Array(int index) const { return At(index); }

int32_t CDictionary::AppendArray() {
    m_arrays.emplace_back();
    return static_cast<int32_t>(m_arrays.size() - 1);
}

bool CDictionary::AddWord(const PageMask& mask, const char* word, int length) {
    if (length <= 0 || !word) return false;
    const auto* bytes = reinterpret_cast<const uint8_t*>(word);
    int32_t current = 0;
    for (int i = 0; i < length; ++i) {
        const uint8_t b = bytes[i];
        // Only a byte that is not the last needs an array below it; the last byte's slot carries
        // the word's pages.
        const bool more = i < length - 1;
        // A bad byte found after earlier ones leaves the arrays already made for those bytes in
        // place.
        if (!letters::IsWordCharacter(b)) {
            LogError("Letter out of range %c %d %d", b, b, 0);
            const std::string asGiven(word, static_cast<size_t>(length));
            LogError("Letter range %d %d >%s<", length, i, asGiven.c_str());
            return false;
        }
        // Appending may move the arrays, so each step re-addresses its array.
        if (!At(current).HasLetter(b)) {
            At(current).SetPresentBit(b);
            if (more) {
                const int32_t next = AppendArray();
                At(current).SetChild(b, next);
                current = next;
            } else {
                At(current).SetChild(b, -1);
            }
        } else if (more) {
            const int32_t child = At(current).ChildFor(b);
            if (child < 0 || child >= ArrayCount()) {  // no child yet
                const int32_t next = AppendArray();
                At(current).SetChild(b, next);
                current = next;
            } else {
                current = child;
            }
        }
    }
    // current is the array that holds the last byte's slot; a word that adds nothing new still
    // reaches here and ORs its mask.
    PageMask* pages = At(current).PagesFor(bytes[length - 1]);
    if (!pages) {  // present bit without a slot: only a damaged array gets here
        At(current).SetChild(bytes[length - 1], -1);
        pages = At(current).PagesFor(bytes[length - 1]);
    }
    *pages |= mask;
    return true;
}

PageMask CDictionary::FindWord(const PageMask& filter, const char* word, int length) const {
    if (length <= 0 || !word) return PageMask();
    const auto* bytes = reinterpret_cast<const uint8_t*>(word);
    int32_t current = 0;
    for (int i = 0; i < length; ++i) {
        // Stored letters are lower-cased by SetChild, so "Ab" finds what "ab" added.
        const uint8_t b = letters::FoldCase(bytes[i]);
        const CDictionaryLetterArray& array = At(current);
        if (!array.HasLetter(b)) return PageMask();
        if (i == length - 1) {
            // Only the last byte is compared with the stored letter, which tells apart the
            // apostrophe and byte 0x80 that share code 29; earlier bytes are matched by code
            // alone.
            const CDictionaryLetter* slot = array.CheckedSlotFor(b);
            return slot ? (slot->pages & filter) : PageMask();
        }
        const CDictionaryLetter* slot = array.SlotFor(b);
        if (!slot || slot->child < 0 || slot->child >= ArrayCount()) return PageMask();
        current = slot->child;
    }
    return PageMask();
}

CDictionaryWordIterator::CDictionaryWordIterator() = default;

CDictionaryWordIterator::~CDictionaryWordIterator() { Clear(); }

// The stack owns its entries, so each is deleted before the pointers are freed.
void CDictionaryWordIterator::Clear() {
    for (int i = 0; i < m_entries.Count(); ++i) delete static_cast<Entry*>(m_entries.Get(i));
    m_entries.Free();
    m_prefix.clear();
}

PageMask CDictionaryWordIterator::Start(const CDictionary& dictionary, const PageMask& filter,
                                        std::string& out) {
    Clear();
    m_dictionary = &dictionary;
    m_filter = filter;
    // The root entry: empty prefix, array 0, before its first slot.
    auto* root = new Entry{0, 0, -1};
    if (!m_entries.Append(root)) {
        delete root;
        return PageMask();
    }
    return Next(out);
}

PageMask CDictionaryWordIterator::Next(std::string& out) {
    while (m_entries.Count() > 0) {
        const int top = m_entries.LastIndex();
        auto* entry = static_cast<Entry*>(m_entries.Get(top));
        // Cutting the shared buffer to this entry's length drops the letters of deeper entries
        // already popped and of the slot visited last at this level.
        m_prefix.resize(static_cast<size_t>(entry->prefixLength));
        const CDictionaryLetterArray& array = m_dictionary->Array(entry->arrayIndex);
        // Empty positions give no slot, so the walk steps straight to the
        // next filled one.
        entry->position = array.NextFilledPosition(entry->position);
        if (entry->position >= CDictionaryLetterArray::kSlotCount) {
            m_entries.RemoveAt(top);
            delete entry;
            continue;
        }
        const CDictionaryLetter* slot = array.SlotAt(entry->position);
        // position has already moved on, so the next pass tries the following slot.
        if (!slot) continue;
        m_prefix.push_back(static_cast<char>(slot->letter));
        // The child is pushed before the word is given, so the next call walks the longer words
        // under it first; slots come in letter-code order, so "a" comes before "ab", and "ab"
        // before "b".
        if (slot->child != -1 && slot->child < m_dictionary->ArrayCount()) {
            auto* child = new Entry{entry->prefixLength + 1, slot->child, -1};
            if (!m_entries.Append(child)) delete child;  // deeper than 65535 arrays: not descended
        }
        // A slot whose pages miss the filter is still descended, because longer words below it may
        // match.
        if ((slot->pages & m_filter).Any()) {
            out = m_prefix;
            // The whole mask is returned, not the part that meets the filter.
            return slot->pages;
        }
    }
    return PageMask();
}
