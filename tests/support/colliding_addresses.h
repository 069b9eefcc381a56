// Page addresses that share a page key: different addresses whose
// PageKeyHash is equal and that fall into the same bucket of the page store,
// so that they meet in one bucket's page tables. Found by brute force over
// short middles; the hash folds its high bits, so equal sums of shifted
// letters are common.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "services/text_hash.h"
#include "store/process_stores.h"

// The first count addresses "<prefix><middle><suffix>" (middles of three
// letters or digits, in order; groups of up to five exist) that share one page key and one bucket;
// fewer when no such group exists.
inline std::vector<std::string> CollidingAddresses(const std::string& prefix,
                                                   const std::string& suffix, size_t count) {
    static const std::string kLetters =
        "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    std::map<std::pair<uint32_t, uint32_t>, std::vector<std::string>> groups;
    for (char a : kLetters)
        for (char b : kLetters)
            for (char c : kLetters) {
                std::string address = prefix + a + b + c + suffix;
                auto& group = groups[{PageKeyHash(address.c_str()),
                                      BucketHash(address.c_str()) % kPageStoreBuckets}];
                group.push_back(std::move(address));
                if (group.size() == count) return group;
            }
    return {};
}

// The pair of addresses under which Debian's cppreference-doc-en-html is
// imported that share one key (7005388) in bucket 1.
inline const char* const kCollidingDocumentationPair[2] = {
    "file:///usr/share/cppreference/doc/html/en/cpp/numeric/valarray.html",
    "file:///usr/share/cppreference/doc/html/en/cpp/numeric/valarray/slice_array/"
    "slice_array.html"};
