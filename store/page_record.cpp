// CPageRecord: finding or making a page's dictionary in its bucket and
// saving both records. See page_record.h.
#include "store/page_record.h"

#include <atomic>
#include <climits>
#include <cstring>

#include "platform/le_coding.h"
#include "services/error_log.h"
#include "services/statistics.h"
#include "services/text_hash.h"
#include "store/body_store.h"
#include "store/group_keys.h"
#include "store/group_records.h"
#include "store/page_name_file.h"
#include "store/store_bucket.h"

namespace {

// ReadHead's limit: version, page count and 256 page keys of a pages record.
constexpr uint32_t kPageKeysHead = 1 + 4 + 4 * CDictionaryMaskTable::kCapacity;

std::atomic<int32_t> g_recordsNotSaved{0};

}  // namespace

CPageRecord::CPageRecord(CBodyStore& store, const char* pageAddress, const char* mode)
    : m_pageAddress(pageAddress ? pageAddress : ""),
      m_writeMode(mode != nullptr && std::strchr(mode, 'w') != nullptr),
      m_storedOnly(mode != nullptr && std::strchr(mode, 's') != nullptr),
      m_dictionary(std::make_unique<CDictionary>()) {
    const double t0 = MillisecondsNow();
    m_bucket = std::make_unique<CStoreBucket>(store, store.BucketOf(m_pageAddress.c_str()));
    m_pageKey = PageKeyHash(m_pageAddress.c_str());
    if (!m_bucket->HoldsLock()) return;  // nothing on disk without the store mutex

    m_bucket->Enumerate(&CPageRecord::LookupCallback, this, -1, kEnumNoLimit, 2);
    const PageKeyProbe probe =
        ProbePageKey(m_pageKey, [this](uint32_t key, int step) { return HolderOf(key, step); });
    m_pageKey = probe.key;
    if (!probe.found) m_foundGroup.clear();
    const double t1 = MillisecondsNow();

    if (BucketUnreadable()) {
        // Nothing is chosen: below, the record gives up.
    } else if (!m_foundGroup.empty() && LoadFoundGroup()) {
        m_group = m_foundGroup;
        m_found = true;
        // A page found without its name gets it back, so that no other
        // address of its key can take its entry.
        if (m_nameMissing && m_writeMode && m_pageMask.Any())
            m_nameNotWritten = !CPageNameFile(PageNameFile())
                                    .WriteName(m_pageMask.Lowest(), m_pageAddress.c_str());
    } else if (m_storedOnly) {
        // A page not stored is not added: no dictionary, no name written.
    } else if (!TakeCandidate() && !BucketUnreadable()) {
        StartNewGroup();
    }
    if (BucketUnreadable()) {
        // What was read of the bucket may be incomplete, or nothing could be
        // (the bucket logged why): the record names no page over what it could
        // not see, and its bucket refuses the save.
        m_dictionary = std::make_unique<CDictionary>();
        m_pageMask = PageMask();
        if (m_group.empty())
            m_group = PagesKeyOfGroup(m_highestGroup < INT32_MAX ? m_highestGroup + 1 : 0);
    }
    const double t2 = MillisecondsNow();
    g_findTimeMs += t1 - t0;  // under the store mutex, so page records do not race
    g_loadTimeMs += t2 - t1;
}

CPageRecord::~CPageRecord() {
    m_dictionary.reset();
    m_bucket.reset();  // closes the file and releases the store mutex
    // Freeing a written dictionary (a fifth of indexing a page) needs no
    // lock: the next page's worker goes on meanwhile.
    m_written.reset();
}

bool CPageRecord::BucketUnreadable() const {
    return m_bucket->ReadFailed() || m_bucket->LoadStatus() == kStatusNoFile;
}

bool CPageRecord::LookedThrough() const { return m_bucket->HoldsLock() && !BucketUnreadable(); }

uint32_t CPageRecord::BucketNumber() const { return m_bucket->Number(); }

EntryCursor CPageRecord::CursorOnBucket() const {
    EntryCursor cursor;
    cursor.bucketNumber = m_bucket->Number();
    cursor.bucket = m_bucket.get();
    return cursor;
}

std::string CPageRecord::PageNameFile() const {
    return CursorOnBucket().PageNameFileOfPagesRecord(m_group.c_str());
}

int32_t CPageRecord::LookupCallback(void* context, EntryCursor& cursor, const char* key) {
    return static_cast<CPageRecord*>(context)->Lookup(cursor, key);
}

// One entry of the bucket, in directory order: a pages record u<N> gives its
// page keys; one with room is a candidate for a new page.
int32_t CPageRecord::Lookup(EntryCursor& cursor, const char* key) {
    if (!IsPagesKey(key)) return kEnumContinue;
    const int32_t number = GroupNumberOf(key);
    if (number > m_highestGroup) m_highestGroup = number;

    std::string head;
    cursor.ReadHead(&head, kPageKeysHead);
    const uint8_t* p = le::BytesOf(head);
    CDictionary keys;
    if (!keys.ReadPageKeys(&p, p + head.size())) {
        LogError("Unreadable dictionary %s in %s", key, m_bucket->Path().c_str());
        return kEnumContinue;  // left as it is: only a repair drops it
    }
    if (keys.masks.IsEmpty()) return kEnumDelete;
    if (keys.masks.HasRoom()) m_candidateGroups.emplace_back(key);
    for (const auto& entry : keys.masks.entries) m_heldKeys.emplace(entry->pageKey, key);
    return kEnumContinue;
}

// Who holds key: free when no pages record has it; this page when the name
// recorded for it is the page's address. A name that cannot be read (no
// page-name file) counts as the page's only for the key of its address, as
// in stores written before keys were probed; a dictionary whose pages record
// cannot be read whole counts as the page's there too, so that writing the
// page drops it.
PageKeyHolder CPageRecord::HolderOf(uint32_t key, int step) {
    const auto [first, last] = m_heldKeys.equal_range(key);
    if (first == last) return PageKeyHolder::kFree;
    const std::string address = m_pageAddress.substr(0, kPageNameMaxLength);
    for (auto it = first; it != last; ++it) {
        const std::string& group = it->second;
        CDictionary pages;
        if (!LoadGroupPages(*m_bucket, group, pages, GroupLoadOptions())) {
            if (step != 0) continue;
            m_foundGroup = group;
            return PageKeyHolder::kThisPage;
        }
        const CPageNameFile names(CursorOnBucket().PageNameFileOfPagesRecord(group.c_str()));
        for (const auto& entry : pages.masks.entries) {
            if (entry->pageKey != key) continue;
            const std::string name = pages.masks.PageName(entry->maskNumber, names);
            if (name == address || (name.empty() && step == 0)) {
                m_foundGroup = group;
                m_nameMissing = name.empty();
                return PageKeyHolder::kThisPage;
            }
        }
    }
    return PageKeyHolder::kOtherPage;
}

// Loads the dictionary that holds the page. The page's old words lose its
// bit, so that its new words are added afresh. A dictionary that cannot be
// read whole is not written back over its other pages' words: it is dropped
// (both records) and the page looks on for another dictionary.
bool CPageRecord::LoadFoundGroup() {
    GroupLoadOptions options;
    options.expire = true;
    options.keepKey = m_pageKey;
    options.leaveOutKeptPage = true;
    const GroupLoad load = LoadGroup(*m_bucket, m_foundGroup, *m_dictionary, options);
    if (load.pagesRead && load.wordsRead) {
        m_pageMask = m_dictionary->masks.MaskForKey(m_pageKey);
        return true;
    }
    m_pageMask = PageMask();
    DropGroup(m_foundGroup);
    std::erase(m_candidateGroups, m_foundGroup);
    return false;
}

void CPageRecord::DropGroup(const std::string& pagesKey) {
    if (BucketUnreadable()) return;  // not known to be unreadable: the device failed
    m_bucket->RemoveKey(pagesKey.c_str());
    m_bucket->RemoveKey(WordsKeyOf(pagesKey).c_str());
    m_bucket->Save();
}

// The last dictionary with room takes the page; one whose records cannot be
// read whole is dropped and the one before it is tried.
bool CPageRecord::TakeCandidate() {
    while (!m_candidateGroups.empty()) {
        const std::string key = m_candidateGroups.back();
        m_candidateGroups.pop_back();
        GroupLoadOptions options;
        options.expire = true;
        const GroupLoad load = LoadGroup(*m_bucket, key, *m_dictionary, options);
        if (BucketUnreadable()) return false;
        if (!load.pagesRead || !load.wordsRead) {
            DropGroup(key);
            continue;
        }
        if (!m_dictionary->masks.HasRoom()) continue;  // cannot happen: reading only drops pages
        m_group = key;
        m_pageMask = m_dictionary->masks.AddPage(CPageNameFile(PageNameFile()),
                                                 m_pageAddress.c_str(), m_pageKey);
        return true;
    }
    return false;
}

void CPageRecord::StartNewGroup() {
    m_dictionary = std::make_unique<CDictionary>();
    int32_t number = m_highestGroup + 1;
    if (m_highestGroup == INT32_MAX) {
        // Only a damaged directory gets here: take the lowest unused number.
        number = 0;
        while (m_bucket->FindKey(PagesKeyOfGroup(number).c_str()) && number < INT32_MAX) ++number;
    }
    m_group = PagesKeyOfGroup(number);
    m_pageMask = m_dictionary->masks.AddPage(CPageNameFile(PageNameFile()), m_pageAddress.c_str(),
                                             m_pageKey);
}

bool CPageRecord::Save() {
    bool stored = false;
    if (m_writeMode && m_dictionary && m_bucket->HoldsLock()) {
        const double start = MillisecondsNow();
        stored = SaveGroup(*m_bucket, m_group, *m_dictionary);
        g_saveTimeMs += MillisecondsNow() - start;
    }
    m_written = std::move(m_dictionary);  // freed once the store mutex is released
    // A page without a mask has no name in the store (its name could not be
    // written): not stored, whatever the dictionary's own write did.
    if (m_writeMode && (!stored || !m_pageMask.Any() || m_nameNotWritten)) {
        CountPageRecordNotSaved();
        return false;
    }
    return stored;
}

int32_t PageRecordsNotSaved() { return g_recordsNotSaved.load(); }

void CountPageRecordNotSaved() { g_recordsNotSaved.fetch_add(1); }
