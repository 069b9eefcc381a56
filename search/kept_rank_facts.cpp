// Keeping what the ranked list knows of each group across searches (see
// kept_rank_facts.h).
#include "search/kept_rank_facts.h"

#include <algorithm>

#include "dictionary/page_table.h"
#include "platform/text_codec.h"
#include "platform/word_fold.h"
#include "store/page_name_file.h"
#include "store/page_titles.h"

namespace {

// Fills the facts of each mask number the title file names; a number at or past byNumber's size is
// skipped. Each kept title is appended to the shared titles string, and titleAt/titleLength locate
// it there.
void NoteTitles(const std::vector<PageTitle>& entries, GroupRankFacts* facts) {
    std::string folded;
    for (const PageTitle& entry : entries) {
        if (entry.maskNumber >= facts->byNumber.size()) continue;
        // A later entry for a number takes the place of an earlier one.
        RankFacts& page = facts->byNumber[entry.maskNumber];
        page.hasTitle = true;
        page.pageKey = entry.pageKey;
        page.captured = entry.captured;
        page.wordCount = entry.wordCount;
        page.titleAt = static_cast<uint32_t>(facts->titles.size());
        // The kept text is clipped to kPageTitleMaxBytes, but the signature below is taken from
        // the whole title.
        page.titleLength = static_cast<uint16_t>(std::min(entry.title.size(), kPageTitleMaxBytes));
        facts->titles.append(entry.title, 0, page.titleLength);
        page.title = SignatureOf(FoldedForWords(entry.title, true, &folded));
    }
}

// Visits every mask number, not only those with titles, so hasName is set false wherever the
// page-name file gives no address.
void NoteNames(const std::string& nameFile, GroupRankFacts* facts) {
    const CPageNameSnapshot names(nameFile);
    std::string folded;
    for (size_t number = 0; number < facts->byNumber.size(); ++number) {
        RankFacts& page = facts->byNumber[number];
        const std::string address = names.ReadName(static_cast<int>(number));
        page.hasName = !address.empty();
        if (!page.hasName) continue;
        const AddressParts parts = SplitAddress(FoldedForWords(address, false, &folded));
        uint32_t leafWords = 0;
        page.leaf = SignatureOf(parts.leaf, &leafWords);
        // leafWords is 8-bit: a last part of 300 comparable words is kept as 255.
        page.leafWords = static_cast<uint8_t>(std::min<uint32_t>(leafWords, 255));
        page.path = SignatureOf(parts.path);
    }
}

}  // namespace

// The view returned points into text when it is all ASCII, else into *folded, so it lives only as
// long as whichever it points into; NoteTitles reuses one buffer because each view is consumed
// before the next fold.
std::string_view FoldedForWords(std::string_view text, bool utf8, std::string* folded) {
    if (std::all_of(text.begin(), text.end(),
                    [](char c) { return static_cast<unsigned char>(c) < 0x80; }))
        return text;
    *folded = utf8 ? FoldForWords(Utf8ToUtf16(text)) : FoldCodePageForWords(text);
    return *folded;
}

std::shared_ptr<const GroupRankFacts> CKeptRankFacts::Find(const std::string& nameFile) {
    const std::string titleFile = TitleFileOf(nameFile);
    // Both stamps are taken before the read so a write during it is caught by the second check
    // below.
    const platform::FileStamp names = platform::StampOfPath(nameFile);
    const platform::FileStamp titles = platform::StampOfPath(titleFile);
    {
        std::lock_guard<std::mutex> guard(m_lock);
        const Kept* kept = m_kept.Find(nameFile, [&](const Kept& k) {
            return names.size >= 0 && k.names == names && k.titles == titles;
        });
        if (kept) return kept->facts;
    }
    auto facts = std::make_shared<GroupRankFacts>();
    // Sized to the table's capacity so any mask number up to kCapacity - 1 can be looked up, even
    // one with no title or name.
    facts->byNumber.resize(CDictionaryMaskTable::kCapacity);
    NoteTitles(ReadTitleFile(titleFile), facts.get());
    NoteNames(nameFile, facts.get());
    const size_t bytes = sizeof(GroupRankFacts) + facts->byNumber.size() * sizeof(RankFacts) +
                         facts->titles.capacity();
    std::lock_guard<std::mutex> guard(m_lock);
    // Kept only when both files were the same before and after the read.
    if (names.size >= 0 && platform::StampOfPath(nameFile) == names &&
        platform::StampOfPath(titleFile) == titles)
        m_kept.Keep(nameFile, Kept{names, titles, facts}, bytes);
    return facts;
}

CKeptRankFacts& KeptRankFacts() {
    // Process-wide. Its lock is a leaf, taken with the store mutex held (a
    // ranked search); the files are read with it released.
    static CKeptRankFacts kept;
    return kept;
}
