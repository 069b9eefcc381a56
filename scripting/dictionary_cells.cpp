// AppendDictionaryCells: the cells of one dictionary's row in the
// status report. How big the dictionary is (words, letters, arrays), how many
// pages a word is on on average, how much dead weight it carries, and, when
// StatusReport has bit 0x10, a check of the words against the page table.
// Reads the dictionary only; called by the status report's walk while the
// visited bucket (and so the store mutex) is held.
#include "scripting/dictionary_cells.h"

#include "dictionary/dictionary.h"
#include "platform/append_format.h"
#include "scripting/status_report.h"
#include "services/settings.h"
#include "store/page_name_file.h"
#include "store/store_bucket.h"

namespace {

// Words yielded by the full walk, their summed page counts and the OR of
// their masks.
struct WordFigures {
    int32_t words = 0;
    int64_t pageSum = 0;
    PageMask carried;
};

// Non-empty slots, dead slots among them, and arrays without any slot.
struct ArrayFigures {
    int32_t letters = 0;
    int32_t deadLetters = 0;
    int32_t deadArrays = 0;
};

WordFigures CountWords(const CDictionary& dictionary) {
    WordFigures figures;
    CDictionaryWordIterator walk;
    std::string word;
    for (PageMask pages = walk.Start(dictionary, PageMask::Full(), word); pages.Any();
         pages = walk.Next(word)) {
        ++figures.words;
        figures.pageSum += pages.Count();
        figures.carried |= pages;
    }
    return figures;
}

ArrayFigures CountSlots(const CDictionary& dictionary) {
    ArrayFigures figures;
    for (int a = 0; a < dictionary.ArrayCount(); ++a) {
        const CDictionaryLetterArray& array = dictionary.Array(a);
        const int filled = array.FilledCount();
        const CDictionaryLetter* slots = array.FilledSlots();
        for (int i = 0; i < filled; ++i) {
            if (slots[i].IsEmpty()) continue;
            ++figures.letters;
            if (slots[i].IsDead()) ++figures.deadLetters;
        }
        if (filled == 0) ++figures.deadArrays;
    }
    return figures;
}

// The check cells: the page-name file's name, entries without a name (B),
// numbers that words carry but no entry owns (D), entries no word carries (I).
void AppendCheckCells(const CDictionaryMaskTable& masks, const PageMask& carried,
                      const EntryCursor& cursor, std::string& html) {
    const char* pagesKey = cursor.keyRecord ? cursor.keyRecord->key.c_str() : "";
    const std::string pageNameFile = cursor.PageNameFileOfPagesRecord(pagesKey);
    const CPageNameFile names(pageNameFile);
    int32_t blank = 0;
    PageMask owned;
    for (const auto& entry : masks.entries) {
        if (masks.PageName(entry->maskNumber, names).empty()) ++blank;
        if (entry->maskNumber < PageMask::kBits) owned.Set(entry->maskNumber);
    }
    const int32_t dictOnly = AndNot(carried, owned).Count();
    const int32_t indexOnly = AndNot(owned, carried).Count();
    const size_t slash = pageNameFile.find_last_of('/');
    const std::string fileName =
        slash == std::string::npos ? pageNameFile : pageNameFile.substr(slash);
    AppendFormat(html, "<td>%s %d</td><td>%d</td><td>%d</td>", fileName.c_str(), blank, dictOnly,
                 indexOnly);
}

}  // namespace

void AppendDictionaryCells(const CDictionary& dictionary, const EntryCursor& cursor,
                           std::string& html) {
    const WordFigures words = CountWords(dictionary);
    const ArrayFigures slots = CountSlots(dictionary);
    const float average = words.words == 0
                              ? 0.0f
                              : static_cast<float>(words.pageSum) / static_cast<float>(words.words);
    AppendFormat(html, "<td>%d</td><td>%.2f</td><td>%d</td><td>%d</td><td>%d</td><td>%d</td>",
                 words.words, static_cast<double>(average), slots.letters, dictionary.ArrayCount(),
                 slots.deadLetters, slots.deadArrays);
    if (g_settings.StatusReport & status_bits::kCheckColumns)
        AppendCheckCells(dictionary.masks, words.carried, cursor, html);
}
