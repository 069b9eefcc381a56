// CPageJob: one captured page on its way to the page store: the page address
// as the browser gave it, and the page's distinct words collected in a
// CDictionary used as a word set (every word added with all 256 bits, held
// once, in lower case). Filled by page capture on the browser's thread; owned
// by the capture until StartIndexing and by the indexing worker afterwards,
// which deletes it. Never filled and read at the same time; no lock.
#pragma once

#include <string>
#include <string_view>

#include "dictionary/dictionary.h"

class CPageJob {
  public:
    explicit CPageJob(std::u16string_view pageAddress);
    virtual ~CPageJob();
    CPageJob(const CPageJob&) = delete;
    CPageJob& operator=(const CPageJob&) = delete;

    std::u16string m_pageAddress;  // UTF-16, as the browser returned it, without a #fragment
    std::string m_title;           // UTF-8, as the browser returned it
    CDictionary m_words;           // the page's word set
};
