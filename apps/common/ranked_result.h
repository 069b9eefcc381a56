// The ranked list as the programs ask for it and get it back from the module
// (PathmereFindRanked, host/host_exports.h): plain values, so that the host's
// message layer can send them without knowing the module.
#pragma once

#include <cstdint>
#include <string>

// A search for the ranked list.
struct RankedQuery {
    std::string text;    // 8-bit, as the search box holds it
    int32_t offset = 0;  // the best this many are left out
    int32_t limit = 20;
    std::string site;  // "" for any
    int64_t since = 0;
    int64_t until = 0;  // 0 for any
    bool remember = false;
};

// One page of the ranked list.
struct RankedResult {
    std::string address;   // 8-bit, as stored
    std::string title;     // UTF-8, "" when none was kept
    int64_t captured = 0;  // seconds since 1970 UTC
    double score = 0;
};
