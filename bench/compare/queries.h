// The searches of a run: one to three words each, drawn with a fixed seed
// from the corpus's own words, so that every run (and both sides) asks the
// same questions of the same pages.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace compare {

struct Query {
    std::string kind;  // "common", "rare" or "absent": the rarest of its words
    std::string text;  // the words, joined by blanks
};

// The number of pages holding each word of the corpus (lower-case words).
using WordPages = std::map<std::string, int64_t>;

// count searches over a corpus of pages pages. Half are common words only
// (each on 5% to 50% of the pages), three in ten hold one rare word (on 2 to
// 10 pages), two in ten one word that no page holds (a corpus word with two
// letters added); the other words of a search are common. Words are plain
// ASCII letters, 3 to 12 of them, which every tokenizer reads alike.
std::vector<Query> DrawQueries(const WordPages& words, int64_t pages, size_t count, uint64_t seed);

// One search a line: kind, a tab, the text.
bool SaveQueries(const std::vector<Query>& queries, const std::string& file);
bool LoadQueries(const std::string& file, std::vector<Query>* queries);

}  // namespace compare
