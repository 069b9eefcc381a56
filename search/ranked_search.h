// The ranked list: every stored page that holds all the words of a search
// text, scored (search/page_score.h) and the best first, with the title and
// capture time kept beside the page (store/page_titles.h). One walk over the
// page store under the store mutex; nothing is changed. A page without a kept
// title (a store written before titles were kept) shows its address, is dated
// by its pages record and ranks by its address alone.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

struct RankedPage {
    std::string address;   // 8-bit, as stored
    std::string title;     // UTF-8; "" when none was kept
    int64_t captured = 0;  // seconds since 1970 UTC
    double score = 0;
};

struct RankRequest {
    std::string searchText;  // 8-bit, as the search box holds it
    size_t offset = 0;       // after leaving out the best this many
    size_t limit = 20;       // the best this many
    std::string site;        // only pages of this host or its subdomains ("" any)
    int64_t since = 0;       // only pages captured at or after this time
    int64_t until = 0;       // only pages captured before this time (0: any)
    bool remember = false;   // remember the text among the search terms
};

struct RankedList {
    std::vector<RankedPage> pages;  // the best first after offset, at most limit
    int32_t matched = 0;            // every page that holds the words and passes the filters
};

// The ranked list of request; empty without a context or a word to search.
RankedList RankPages(const RankRequest& request);

// The host of an 8-bit address ("" for an address without "//").
std::string HostOf(const std::string& address);
