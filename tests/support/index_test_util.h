// Helpers for the indexing tests: a runtime context on a temporary module
// folder (with a private registry), page addresses that fall into one bucket,
// indexing a page through a CPageRecord, and reading a stored dictionary
// back from its bucket as a search or the status report would.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "dictionary/dictionary.h"
#include "host/runtime_context.h"
#include "platform/ini_file.h"
#include "platform/le_coding.h"
#include "services/text_hash.h"
#include "store/body_store.h"
#include "store/group_keys.h"
#include "store/page_key_probe.h"
#include "store/page_name_file.h"
#include "store/page_record.h"
#include "store/store_bucket.h"
#include "support/address_words.h"
#include "support/registry_sandbox.h"
#include "support/temp_dir.h"

// The module folder is a TempDir; g_dataFolder and g_pageStore live in it.
class IndexContext {
  public:
    IndexContext() { m_built = BuildRuntimeContext(m_module.path()); }
    ~IndexContext() { ReleaseRuntimeContext(); }
    IndexContext(const IndexContext&) = delete;
    IndexContext& operator=(const IndexContext&) = delete;

    bool Built() const { return m_built && g_pageStore != nullptr; }
    const std::string& ModuleFolder() const { return m_module.path(); }
    std::string BucketPath(uint32_t bucket) const { return g_pageStore->BucketPath(bucket); }
    std::string PageNameFile(uint32_t bucket, const std::string& pagesKey) const {
        return std::string(g_dataFolder) + "/" + std::to_string(bucket) + "_" + pagesKey + ".ini";
    }

  private:
    RegistrySandbox m_registry;
    TempDir m_module;
    bool m_built = false;
};

// count distinct addresses "<prefix><n>" that fall into bucket. Their page
// keys may be shared: the page record gives each page a key of its own.
inline std::vector<std::string> AddressesInBucket(uint32_t bucket, size_t count,
                                                  const std::string& prefix) {
    std::vector<std::string> out;
    for (uint64_t n = 0; out.size() < count; ++n) {
        std::string address = prefix + std::to_string(n);
        if (BucketHash(address.c_str()) % kPageStoreBuckets != bucket) continue;
        out.push_back(address);
    }
    return out;
}

// The mask of the entry that holds address: the page-name file names it and
// its key lies in the address's probe (page_key_probe.h). The empty mask
// when no entry does.
inline PageMask MaskOfAddress(const CDictionary& dictionary, const std::string& pageNameFile,
                              const std::string& address) {
    const CPageNameFile names(pageNameFile);
    const uint32_t hash = PageKeyHash(address.c_str());
    for (const auto& entry : dictionary.masks.entries)
        if (entry->pageKey - hash < static_cast<uint32_t>(kPageKeyProbeWindow) &&
            dictionary.masks.PageName(entry->maskNumber, names) == address)
            return PageMask::Single(entry->maskNumber);
    return PageMask();
}

// A word made only of letters (digits are not word characters) that is
// different for every n.
inline std::string LetterWord(const std::string& stem, uint64_t n) {
    std::string word = stem;
    do {
        word += static_cast<char>('a' + n % 26);
        n /= 26;
    } while (n);
    return word;
}

struct IndexedPage {
    std::string group;
    PageMask mask;
    uint32_t bucket = 0;
    bool saved = false;
};

// Indexes a page the way the indexing worker does.
inline IndexedPage IndexWords(const std::string& address, const std::vector<std::string>& words) {
    CPageRecord record(*g_pageStore, address.c_str(), "w");
    IndexedPage page{record.Group(), record.Mask(), record.BucketNumber(), false};
    if (record.Dictionary()) AddAddressWords(*record.Dictionary(), record.Mask(), address);
    for (const std::string& w : words)
        record.Dictionary()->AddWord(record.Mask(), w.data(), static_cast<int>(w.size()));
    page.saved = record.Save();
    return page;
}

// The bucket's whole entry for key, or nothing when it has no data.
inline std::optional<std::string> ReadStoredEntry(uint32_t bucket, const std::string& key) {
    CStoreBucket b(*g_pageStore, bucket);
    std::string data;
    StoreKeyRecord* record = b.FindKey(key.c_str());
    if (!record || !b.ReadKeyRecord(*record, &data)) return std::nullopt;
    return data;
}

// A stored dictionary read whole (pages without expiry, then words), or null
// when either record is missing or unreadable.
inline std::unique_ptr<CDictionary> ReadStoredGroup(uint32_t bucket, const std::string& pagesKey) {
    auto pages = ReadStoredEntry(bucket, pagesKey);
    auto words = ReadStoredEntry(bucket, WordsKeyOf(pagesKey));
    if (!pages || !words) return nullptr;
    auto dictionary = std::make_unique<CDictionary>();
    const uint8_t* p = le::BytesOf(*pages);
    if (!dictionary->ReadPages(&p, p + pages->size(), false, kNoPageKey)) return nullptr;
    p = le::BytesOf(*words);
    if (!dictionary->ReadWords(&p, p + words->size(), PageMask::Full())) return nullptr;
    return dictionary;
}

// The keys of a bucket's directory, in directory order.
inline std::vector<std::string> BucketKeys(uint32_t bucket) {
    CStoreBucket b(*g_pageStore, bucket);
    std::vector<std::string> keys;
    for (const StoreKeyRecord& r : b.Keys()) keys.push_back(r.key);
    return keys;
}

inline bool HasKey(uint32_t bucket, const std::string& key) {
    for (const std::string& k : BucketKeys(bucket))
        if (k == key) return true;
    return false;
}

// Stores bytes as an entry of a bucket (outside the page records).
inline void WriteStoredEntry(uint32_t bucket, const std::string& key, const std::string& bytes) {
    CStoreBucket b(*g_pageStore, bucket);
    ASSERT_TRUE(StatusSucceeded(
        b.WriteEntry(key.c_str(), bytes.data(), static_cast<uint32_t>(bytes.size()))));
}

inline std::string StoredBytes(uint32_t bucket, const std::string& key) {
    CStoreBucket b(*g_pageStore, bucket);
    std::string bytes;
    b.ReadEntry(key.c_str(), &bytes);
    return bytes;
}

inline std::string PageNameOf(const std::string& pageNameFile, int maskNumber) {
    return GetProfileString(pageNameFile, "main", std::to_string(maskNumber), "", 4000);
}

inline bool Finds(const CDictionary& dictionary, const std::string& word, int maskNumber) {
    return dictionary.FindWord(PageMask::Full(), word.data(), static_cast<int>(word.size()))
        .Test(maskNumber);
}
