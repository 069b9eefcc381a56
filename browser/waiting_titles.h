// CWaitingTitles: the titles of the pages a worker indexed, kept until their
// pages are on disk (a title without its page is never written) and then
// written with one replacement of each title file, however many of the
// pages share it (store/page_titles.h).
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "store/page_titles.h"

class CWaitingTitles {
  public:
    // title goes to file once stored; keysByNumber: the page key of each mask
    // number of the page's dictionary after the page was added (kNoPageKey
    // where none), which tells the entries of the file still belonging to a
    // page. The last keys given for a file are the ones kept.
    void Add(const std::string& file, PageTitle title, std::vector<uint32_t> keysByNumber);

    // Writes every file once, then forgets them. REQUIRES: the store mutex
    // is held. False when a file could not be written (logged).
    bool Store();

  private:
    struct TitleFile {
        std::vector<PageTitle> titles;
        std::vector<uint32_t> keysByNumber;
    };
    std::map<std::string, TitleFile> m_files;
};
