// The page-title file of one group: beside the group's page-name file
// ("<bucket>_u<N>.titles" beside "<bucket>_u<N>.ini"), one entry per page
// with what the ranked list shows and weighs: the page's title as the browser
// gave it (UTF-8, cut at kPageTitleMaxBytes on a character boundary), when it
// was last captured, and how many distinct words it holds. The bytes are in
// docs/formats-titles.md.
//
// An entry names its page by mask number and page key; a reader takes it only
// when the group's pages record still gives that number to that key, so an
// entry left behind by a page that has gone (forgotten, expired, its group
// dropped) is never shown for another page. Written only under the store
// mutex, after the page's records are saved, by whole-file replacement; read
// as outside input: a cut or damaged file gives the entries before the damage,
// a file of another format none.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

// The longest title kept, in bytes.
inline constexpr size_t kPageTitleMaxBytes = 512;

struct PageTitle {
    uint16_t maskNumber = 0;
    uint32_t pageKey = 0;
    int64_t captured = 0;    // seconds since 1970 UTC
    uint32_t wordCount = 0;  // distinct words of the page
    std::string title;       // UTF-8, at most kPageTitleMaxBytes
};

// "<...>_u<N>.titles" for the page-name file "<...>_u<N>.ini".
std::string TitleFileOf(const std::string& pageNameFile);

// The title cut to at most kPageTitleMaxBytes without splitting a UTF-8
// character.
std::string CutTitle(std::string_view title);

// The file's bytes for entries, and the entries of bytes (see above for
// damaged bytes).
std::string EncodeTitles(const std::vector<PageTitle>& entries);
std::vector<PageTitle> DecodeTitles(std::string_view bytes);

// The entries of the file at path; none when it is missing or unreadable.
std::vector<PageTitle> ReadTitleFile(const std::string& path);

// Puts entry in the file at path in place of any entry with its mask number,
// keeping only the other entries for which keep(maskNumber, pageKey) holds.
// REQUIRES: the store mutex is held. False (and logged) when the file could
// not be replaced; the file is then as it was.
template <class Keep>
bool StoreTitle(const std::string& path, const PageTitle& entry, Keep&& keep);
// The same for several entries in one replacement of the file: each takes
// the place of any entry with its mask number, and a later entry of added
// that of an earlier one.
template <class Keep>
bool StoreTitles(const std::string& path, std::span<const PageTitle> added, Keep&& keep);

// Removes the entry of maskNumber from the file at path (nothing to do when
// it holds none). REQUIRES: the store mutex is held.
bool RemoveTitle(const std::string& path, uint16_t maskNumber);

// Writes entries as the file at path (removing it when there are none).
bool WriteTitleFile(const std::string& path, const std::vector<PageTitle>& entries);

// Removes the title files of every group of bucket bucketNumber in folder
// (the bucket's file was removed or started afresh). False when one is left
// (logged).
bool RemoveBucketTitleFiles(const std::string& folder, uint32_t bucketNumber);

template <class Keep>
bool StoreTitles(const std::string& path, std::span<const PageTitle> added, Keep&& keep) {
    auto replaced = [&](const PageTitle& old, size_t from) {
        for (size_t i = from; i < added.size(); ++i)
            if (added[i].maskNumber == old.maskNumber) return true;
        return false;
    };
    std::vector<PageTitle> entries;
    for (PageTitle& old : ReadTitleFile(path))
        if (!replaced(old, 0) && keep(old.maskNumber, old.pageKey))
            entries.push_back(std::move(old));
    for (size_t i = 0; i < added.size(); ++i)
        if (!replaced(added[i], i + 1)) entries.push_back(added[i]);
    return WriteTitleFile(path, entries);
}

template <class Keep>
bool StoreTitle(const std::string& path, const PageTitle& entry, Keep&& keep) {
    return StoreTitles(path, std::span<const PageTitle>(&entry, 1), std::forward<Keep>(keep));
}
