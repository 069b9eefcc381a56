// Test helpers for the parts that read the page store (search, status
// report): a runtime context of its own in a temporary module folder (with
// the registry pointed at a temporary folder and default settings), and a
// way to put dictionaries straight into a chosen bucket of g_pageStore
// through CDictionary and CStoreBucket::WriteEntry, or raw bytes under any
// key (for damaged records).
#pragma once

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "dictionary/dictionary.h"
#include "host/runtime_context.h"
#include "platform/ini_file.h"
#include "search/search_term_cache.h"
#include "services/settings.h"
#include "services/text_hash.h"
#include "store/address_words.h"
#include "store/body_store.h"
#include "store/group_keys.h"
#include "store/page_name_file.h"
#include "store/store_bucket.h"
#include "support/registry_sandbox.h"
#include "support/temp_dir.h"

// The runtime context for one test: module folder in a temporary folder,
// registry in another, default settings, an empty g_termCache. Restores the
// settings and drops the context at the end.
class RuntimeSandbox {
  public:
    RuntimeSandbox() : m_saved(g_settings) {
        g_settings = Settings{};
        built = BuildRuntimeContext(m_module.path());
        g_termCache.ClearTerms();
    }
    ~RuntimeSandbox() {
        g_termCache.ClearTerms();
        ReleaseRuntimeContext();
        g_settings = m_saved;
    }
    RuntimeSandbox(const RuntimeSandbox&) = delete;
    RuntimeSandbox& operator=(const RuntimeSandbox&) = delete;

    const std::string& ModuleFolder() const { return m_module.path(); }
    const RegistrySandbox& Registry() const { return m_registry; }

    bool built = false;

  private:
    RegistrySandbox m_registry;
    TempDir m_module;
    Settings m_saved;
};

// PutDictionary gives each page only the words named, not those of its
// address as a capture would: the status report would then take every such
// page for lost (store/group_trust.h). Tests of the report's figures hold
// one of these to look at exactly those words.
class AddressWordsCheckOff {
  public:
    AddressWordsCheckOff() : m_saved(g_addressWords) { g_addressWords = nullptr; }
    ~AddressWordsCheckOff() { g_addressWords = m_saved; }
    AddressWordsCheckOff(const AddressWordsCheckOff&) = delete;
    AddressWordsCheckOff& operator=(const AddressWordsCheckOff&) = delete;

  private:
    AddressWordSplit m_saved;
};

// One page of a dictionary to store: its address, its words, and the mask
// number it gets (-1: the lowest free one, as AddPage gives).
struct StoredPage {
    std::string address;
    std::vector<std::string> words;
    int maskNumber = -1;
};

// The page-name file of dictionary `group` of a bucket.
inline std::string PageNameFile(uint32_t bucket, int group) {
    return std::string(g_dataFolder) + "/" + std::to_string(bucket) + "_u" + std::to_string(group) +
           ".ini";
}

// Writes dictionary `group` into `bucket` of g_pageStore: its page-name
// file, the words record "<group>" and the pages record "u<group>" (in that
// order, or pages first). Returns the mask number of each page.
inline std::vector<int> PutDictionary(uint32_t bucket, int group,
                                      const std::vector<StoredPage>& pages,
                                      bool pagesFirst = false) {
    CStoreBucket storeBucket(*g_pageStore, bucket);  // holds the store mutex
    const std::string nameFile = PageNameFile(bucket, group);
    CDictionary dictionary;
    std::vector<int> numbers;
    for (const StoredPage& page : pages) {
        PageMask mask;
        if (page.maskNumber < 0) {
            mask = dictionary.masks.AddPage(CPageNameFile(nameFile), page.address.c_str());
        } else {
            auto entry = std::make_unique<CDictionaryMask>();
            entry->time = CDictionaryMaskTable::CurrentTime();
            entry->maskNumber = static_cast<uint16_t>(page.maskNumber);
            entry->pageKey = PageKeyHash(page.address.c_str());
            dictionary.masks.entries.push_back(std::move(entry));
            dictionary.masks.m_size = static_cast<int32_t>(dictionary.masks.entries.size());
            WriteProfileString(nameFile, "main", std::to_string(page.maskNumber), page.address);
            mask = PageMask::Single(page.maskNumber);
        }
        numbers.push_back(mask.Lowest());
        for (const std::string& word : page.words)
            dictionary.AddWord(mask, word.data(), static_cast<int>(word.size()));
    }
    std::string words, table;
    dictionary.WriteWords(&words, PageMask::Full());
    dictionary.WritePages(&table, PageMask::Full());
    const std::string wordsKey = std::to_string(group);
    const std::string pagesKey = PagesKeyOf(wordsKey);
    if (pagesFirst)
        storeBucket.WriteEntry(pagesKey.c_str(), table.data(), static_cast<uint32_t>(table.size()));
    storeBucket.WriteEntry(wordsKey.c_str(), words.data(), static_cast<uint32_t>(words.size()));
    if (!pagesFirst)
        storeBucket.WriteEntry(pagesKey.c_str(), table.data(), static_cast<uint32_t>(table.size()));
    return numbers;
}

// Writes raw bytes as the entry key of bucket.
inline void PutRawEntry(uint32_t bucket, const std::string& key, const std::string& bytes) {
    CStoreBucket storeBucket(*g_pageStore, bucket);
    storeBucket.WriteEntry(key.c_str(), bytes.data(), static_cast<uint32_t>(bytes.size()));
}

// Whether bucket's directory holds key (as saved on disk).
inline bool HasEntry(uint32_t bucket, const std::string& key) {
    CStoreBucket storeBucket(*g_pageStore, bucket);
    return storeBucket.FindKey(key.c_str()) != nullptr;
}

// The bytes stored under key in bucket ("" when it has no data).
inline std::string EntryBytes(uint32_t bucket, const std::string& key) {
    CStoreBucket storeBucket(*g_pageStore, bucket);
    std::string bytes;
    storeBucket.ReadEntry(key.c_str(), &bytes);
    return bytes;
}

// The bucket a page address belongs to.
inline uint32_t BucketOfAddress(const std::string& address) {
    return g_pageStore->BucketOf(address.c_str());
}

// An address "<stem><n>" (smallest n from 0) whose page lies in bucket.
inline std::string AddressInBucket(uint32_t bucket, const std::string& stem) {
    for (int n = 0;; ++n) {
        std::string address = stem + std::to_string(n);
        if (BucketOfAddress(address) == bucket) return address;
    }
}
