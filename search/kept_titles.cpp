// Keeping read page-title files across searches (see kept_titles.h).
#include "search/kept_titles.h"

#include <algorithm>

#include "platform/text_codec.h"
#include "platform/word_fold.h"

std::string_view FoldedForWords(const std::string& text, bool utf8, std::string* folded) {
    if (std::all_of(text.begin(), text.end(),
                    [](char c) { return static_cast<unsigned char>(c) < 0x80; }))
        return text;
    *folded = utf8 ? FoldForWords(Utf8ToUtf16(text)) : FoldCodePageForWords(text);
    return *folded;
}

std::shared_ptr<const FoldedTitles> CKeptTitles::Find(const std::string& path) {
    const platform::FileStamp before = platform::StampOfPath(path);
    {
        std::lock_guard<std::mutex> guard(m_lock);
        const Kept* kept =
            m_kept.Find(path, [&](const Kept& k) { return before.size >= 0 && k.stamp == before; });
        if (kept) return kept->titles;
    }
    auto titles = std::make_shared<FoldedTitles>();
    titles->entries = ReadTitleFile(path);
    size_t bytes = sizeof(FoldedTitles);
    for (const PageTitle& entry : titles->entries) {
        std::string folded;
        titles->folded.emplace_back(FoldedForWords(entry.title, true, &folded));
        bytes += sizeof(PageTitle) + sizeof(std::string) + 2 * entry.title.size();
    }
    std::lock_guard<std::mutex> guard(m_lock);
    // Kept only when the file was the same before and after the read.
    if (before.size >= 0 && platform::StampOfPath(path) == before)
        m_kept.Keep(path, Kept{before, titles}, bytes);
    return titles;
}

CKeptTitles& KeptTitles() {
    // Process-wide. Its lock is a leaf, taken with the store mutex held (a
    // ranked search); the file is read with it released.
    static CKeptTitles kept;
    return kept;
}
