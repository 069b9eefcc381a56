// Test sinks for the word extraction: WordCollector keeps the offered
// candidates and the word set a page would receive (lower-cased as the
// dictionary stores them); CheckingSink verifies the contract of every
// candidate without keeping them.
#pragma once

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "browser/page_text.h"

inline std::string Lowered(const char* word, int length) {
    std::string s(word, static_cast<size_t>(length));
    for (char& c : s) c = static_cast<char>(letters::FoldCase(static_cast<uint8_t>(c)));
    return s;
}

class WordCollector : public IPageWordSink {
  public:
    bool AddPageWord(const char* word, int length) override {
        offered.emplace_back(word, static_cast<size_t>(length));
        return AddPageWordForms(word, length, [this](const char* w, int n) {
            if (refuseAll) return false;
            words.insert(Lowered(w, n));
            return true;
        });
    }

    bool refuseAll = false;
    std::vector<std::string> offered;
    std::set<std::string> words;
};

// Every candidate is 2..255 word characters; every added form is non-empty
// and made of word characters.
class CheckingSink : public IPageWordSink {
  public:
    bool AddPageWord(const char* word, int length) override {
        ++candidates;
        EXPECT_GE(length, 2);
        EXPECT_LE(length, 255);
        for (int i = 0; i < length; ++i)
            if (!letters::IsWordCharacter(static_cast<uint8_t>(word[i]))) {
                ADD_FAILURE() << "non-word byte " << (static_cast<int>(word[i]) & 0xFF);
                return true;
            }
        return AddPageWordForms(word, length, [this](const char* w, int n) {
            EXPECT_GT(n, 0);
            ++added;
            checksum = checksum * 31 + static_cast<uint8_t>(w[0]) + static_cast<uint64_t>(n);
            return true;
        });
    }

    uint64_t candidates = 0;
    uint64_t added = 0;
    uint64_t checksum = 0;
};
