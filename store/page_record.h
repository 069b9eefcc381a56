// CPageRecord: the page store's view of one page. It opens the page's bucket
// (taking the store mutex until it is destroyed), finds the dictionary that
// holds the page, or else one with room, or else starts a new one, and gives
// the caller that dictionary and the page's PageMask. The caller adds the
// page's words (the indexing worker) or removes the page (ForgetPage);
// Save() writes the words record <N>, then the pages record u<N>, back into
// the bucket. docs/indexing.md tells the whole road of a page.
//
// The page's key is PageKeyHash of its address unless another address
// already holds that key in the bucket: then the probe of page_key_probe.h
// gives the next free key, checking the names in the page-name files, so no
// two pages share a key.
//
// Reading never destroys: a pages record whose page keys cannot be read is
// logged and left in place (its dictionary is not chosen). Only the
// dictionary the page is written to is dropped when its records cannot be
// read whole: both of its records (u<N> and <N>) are removed and the page
// goes to another dictionary with room, or to a new one. A pages record that
// holds no pages is removed.
//
// A bucket file that could not be opened or read (store/store_bucket.h) is
// no sign of damage: nothing is dropped and no page is named; the record
// holds an empty dictionary with an empty mask, and Save() fails (logged as
// any failed save) because the bucket refuses to write.
//
// When the store mutex cannot be taken the record touches nothing on disk:
// its dictionary stays empty, its mask empty, and Save() stores nothing.
//
// Lives on one thread, from construction to destruction; holds the store
// mutex for its whole life (re-entrant, so the owner may open other buckets).
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "dictionary/dictionary.h"
#include "dictionary/page_mask.h"
#include "store/page_key_probe.h"
#include "store/store_enumeration.h"

class CBodyStore;
class CStoreBucket;

class CPageRecord {
  public:
    // Finds or makes the page's dictionary in store (the page store).
    // pageAddress: the page's 8-bit address (null counts as ""); mode: "w"
    // (a mode without "w" reads only: Save() stores nothing), and "s" for a
    // page already stored only: a page not found is not added (no dictionary
    // is chosen and no name written; Found() is false).
    CPageRecord(CBodyStore& store, const char* pageAddress, const char* mode);
    // Releases the bucket and with it the store mutex, then frees the
    // dictionary (written by Save() or not). Writes nothing.
    ~CPageRecord();
    CPageRecord(const CPageRecord&) = delete;
    CPageRecord& operator=(const CPageRecord&) = delete;

    // The page's dictionary (owned by the record), or null after Save().
    CDictionary* Dictionary() { return m_dictionary.get(); }
    // Whether the page was found in the store, its dictionary read whole.
    bool Found() const { return m_found; }
    // Whether the bucket could be looked through (the store mutex held, the
    // file read): when not, a page not found may still be stored.
    bool LookedThrough() const;
    // The single bit of the page's mask number; empty until it has one.
    const PageMask& Mask() const { return m_pageMask; }
    // The key of the dictionary's pages record ("u<N>"), once one is chosen.
    const std::string& Group() const { return m_group; }
    const std::string& PageAddress() const { return m_pageAddress; }
    // The page's key in its bucket (see page_key_probe.h).
    uint32_t PageKey() const { return m_pageKey; }
    uint32_t BucketNumber() const;
    // "<store folder>/<bucket>_<pages record key>.ini".
    std::string PageNameFile() const;

    // Writes the words record, then the pages record (mode "w" only), and
    // releases the dictionary in every case. True when both were stored
    // (in mode "w": with the page and its name).
    // Failures are logged as "Unable to save dictionary <group> 2718" (words
    // record) or "... 2710" (pages record). A record in mode "w" whose page
    // did not reach the store whole (not saved, or its name not written) is
    // counted once in PageRecordsNotSaved, however many writes failed. Call
    // once.
    bool Save();

  private:
    static int32_t LookupCallback(void* context, EntryCursor& cursor, const char* key);
    int32_t Lookup(EntryCursor& cursor, const char* key);
    // Steps of the construction after the lookup: the probe for the page's
    // key (HolderOf answers it), the page's own dictionary, or a new place.
    PageKeyHolder HolderOf(uint32_t key, int step);
    bool LoadFoundGroup();
    bool TakeCandidate();
    void StartNewGroup();
    // Forgets a group whose records cannot be read: drops both keys from the
    // directory and saves it.
    void DropGroup(const std::string& pagesKey);
    EntryCursor CursorOnBucket() const;
    // The bucket's file could not be opened, or a read of it failed.
    bool BucketUnreadable() const;

    const std::string m_pageAddress;
    const bool m_writeMode;
    const bool m_storedOnly;  // mode "s": a page not found is not added
    bool m_found = false;
    uint32_t m_pageKey = kNoPageKey;
    std::string m_group;  // the chosen dictionary's pages record key
    std::unique_ptr<CStoreBucket> m_bucket;
    PageMask m_pageMask;
    std::unique_ptr<CDictionary> m_dictionary;
    std::unique_ptr<CDictionary> m_written;  // after Save(), until the mutex is released
    std::string m_foundGroup;
    bool m_nameMissing = false;     // the found entry had no name in its page-name file
    bool m_nameNotWritten = false;  // the page's name could not be written back
    // Pages records with room, in directory order; the last one is the
    // candidate, the earlier ones stand in when it cannot be read whole.
    std::vector<std::string> m_candidateGroups;
    // Every page key of the bucket's readable pages records, with the pages
    // record key of the group holding it.
    std::unordered_multimap<uint32_t, std::string> m_heldKeys;
    int32_t m_highestGroup = -1;
};

// How many page records could not be stored since the process started
// (pages captured or forgotten that did not reach the store whole: Save()
// failed, or a page name could not be written). Any thread.
int32_t PageRecordsNotSaved();
void CountPageRecordNotSaved();
