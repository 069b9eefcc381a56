// A page's capture gives the page the words of its own address, and the store
// checks that they find it (store/group_trust.h): test helpers that store
// pages directly add them as the capture does.
#pragma once

#include <string>
#include <vector>

#include "dictionary/dictionary.h"
#include "store/address_words.h"

inline void AddAddressWords(CDictionary& dictionary, const PageMask& mask,
                            const std::string& address) {
    std::vector<std::string> words;
    g_addressWords(address, &words);
    for (const std::string& word : words)
        dictionary.AddWord(mask, word.data(), static_cast<int>(word.size()));
}
