// A small whole store (two page buckets, their page-name files, the term
// store) made once by the page record as the indexing worker makes it; each
// input changes one of its files (the first byte picks the file, the next two
// the place, the fourth how: flip, cut, zero a run, or write the rest of the
// input there). Then check, repair of everything listed, and a search run
// on it: nothing may crash, and after the repair no damaged record is left.
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "dictionary/dictionary.h"
#include "fuzz/fuzz_store.h"
#include "platform/atomic_file.h"
#include "platform/forwarding_file_system.h"
#include "search/every_page_search.h"
#include "search/store_check.h"
#include "store/address_words.h"
#include "store/body_store.h"
#include "store/damaged_records.h"
#include "store/named_mutex.h"
#include "store/page_record.h"
#include "store/process_stores.h"

namespace {

class CNoSyncFileSystem final : public platform::CForwardingFileSystem {
  public:
    int Sync(int) override { return 0; }
};

class FuzzWholeStore {
  public:
    static FuzzWholeStore& Get() {
        static FuzzWholeStore store;
        return store;
    }

    // Puts every file back as it was made, then changes one.
    void Damage(const uint8_t* data, size_t size) {
        namespace fs = std::filesystem;
        for (const auto& item : fs::directory_iterator(m_folder))
            if (!m_pristine.count(item.path())) fs::remove_all(item.path());
        for (const auto& [path, bytes] : m_pristine) Write(path, bytes);
        if (size < 4) return;
        auto it = m_pristine.begin();
        std::advance(it, data[0] % m_pristine.size());
        std::string bytes = it->second;
        if (bytes.empty()) return;
        const size_t at = (size_t{data[1]} << 8 | data[2]) % bytes.size();
        switch (data[3] % 4) {
            case 0:
                bytes[at] = static_cast<char>(bytes[at] ^ (size > 4 ? data[4] : 0x55));
                break;
            case 1:
                bytes.resize(at);
                break;
            case 2:
                for (size_t i = at; i < bytes.size() && i < at + (size > 4 ? data[4] : 16); ++i)
                    bytes[i] = 0;
                break;
            default:
                bytes.replace(at, std::min(size - 4, bytes.size() - at),
                              reinterpret_cast<const char*>(data + 4), size - 4);
                break;
        }
        Write(it->first, bytes);
    }

  private:
    FuzzWholeStore() {
        m_folder = FuzzStore::Get().Folder() + "/whole";
        if (MakeFolders(m_folder, 0700) != 0) std::abort();
        m_mutex = std::make_unique<CMclNamedMutex>(false, nullptr, nullptr);
        m_pages = std::make_unique<CBodyStore>(m_folder, ".dds", 2);
        m_terms = std::make_unique<CBodyStore>(m_folder, ".bds", 1);
        m_pages->UseMutex(*m_mutex);
        m_terms->UseMutex(*m_mutex);
        g_pageStore = m_pages.get();
        g_termStore = m_terms.get();
        const char* words[] = {"harbour", "lighthouse", "keeper", "ships", "beacon", "tide"};
        for (int i = 0; i < 6; ++i) {
            const std::string address = "https://whole.example/page" + std::to_string(i);
            CPageRecord record(*m_pages, address.c_str(), "w");
            std::vector<std::string> forms;
            g_addressWords(address, &forms);
            forms.push_back(words[i]);
            forms.push_back("common");
            for (const std::string& w : forms)
                record.Dictionary()->AddWord(record.Mask(), w.data(), static_cast<int>(w.size()));
            if (!record.Save()) std::abort();
        }
        for (const auto& item : std::filesystem::directory_iterator(m_folder)) {
            std::string bytes;
            if (ReadWholeFile(item.path(), &bytes, 1 << 20) != 0) std::abort();
            m_pristine[item.path()] = bytes;
        }
    }

    static void Write(const std::string& path, const std::string& bytes) {
        FuzzStore::WriteFile(path, reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
    }

    std::string m_folder;
    std::unique_ptr<CMclNamedMutex> m_mutex;
    std::unique_ptr<CBodyStore> m_pages;
    std::unique_ptr<CBodyStore> m_terms;
    std::map<std::string, std::string> m_pristine;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static CNoSyncFileSystem noSync;
    static platform::FileSystemGuard guard(noSync);
    FuzzWholeStore::Get().Damage(data, size);
    CheckStores(g_pageStore, g_termStore, nullptr, nullptr);
    std::vector<std::string> identities;
    for (const DamagedRecord& record : FindDamagedRecords(*g_pageStore))
        identities.push_back(record.Identity());
    DropDamagedRecords(*g_pageStore, identities);
    FindEveryPage("common", [](const std::string&) {});
    if (!FindDamagedRecords(*g_pageStore).empty()) __builtin_trap();
    return 0;
}
