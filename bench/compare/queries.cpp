/*
 * Turns per-word page counts into a reproducible list of searches and stores that list as text.
 * DrawQueries sorts plain words into a common pool and a rare pool, then builds each search from a
 * caller-seeded std::mt19937_64. SaveQueries writes one kind-tab-text line per search, and
 * LoadQueries reads such lines back.
 */
#include "bench/compare/queries.h"

#include <algorithm>
#include <fstream>
#include <random>

namespace compare {

namespace {

bool IsPlainWord(const std::string& word) {
    return word.size() >= 3 && word.size() <= 12 &&
           std::all_of(word.begin(), word.end(), [](char c) { return c >= 'a' && c <= 'z'; });
}

}  // namespace

std::vector<Query> DrawQueries(const WordPages& words, int64_t pages, size_t count, uint64_t seed) {
    std::vector<std::string> common, rare;
    for (const auto& [word, holding] : words) {
        if (!IsPlainWord(word)) continue;
        // Common means on 5% to 50% of the pages: with 1000 pages, words held by 50 to 500 pages
        // qualify. Because of the else, a word that is common never goes into the rare pool.
        if (holding * 20 >= pages && holding * 2 <= pages)
            common.push_back(word);
        else if (holding >= 2 && holding <= 10)
            rare.push_back(word);
    }
    std::vector<Query> queries;
    // If either pool is empty, no searches are drawn at all, whatever count asks for.
    if (common.empty() || rare.empty()) return queries;
    // The generator's raw output only: its sequence is fixed by the standard,
    // unlike the library's distributions.
    std::mt19937_64 random(seed);
    auto pick = [&](const std::vector<std::string>& from) { return from[random() % from.size()]; };
    for (size_t i = 0; i < count; ++i) {
        const size_t length = 1 + random() % 3;
        // Of every ten searches, indices 0-4 are common, 5-7 rare and 8-9 absent; a count of 25
        // gives 15, 6 and 4.
        const size_t kind = i % 10;
        Query query;
        query.kind = kind < 5 ? "common" : kind < 8 ? "rare" : "absent";
        // For the rare and absent kinds, common words fill all but one of the length slots, so a
        // rare search of length 1 holds only its rare word.
        std::vector<std::string> chosen;
        while (chosen.size() + (kind < 5 ? 0 : 1) < length) chosen.push_back(pick(common));
        if (kind >= 5 && kind < 8) {
            chosen.push_back(pick(rare));
        } else if (kind >= 8) {
            std::string absent;
            // A candidate is redrawn until the map lacks it, so an absent word is never a corpus
            // word.
            do {
                absent = pick(rare);
                absent.push_back(static_cast<char>('a' + random() % 26));
                absent.push_back(static_cast<char>('a' + random() % 26));
            } while (words.count(absent));
            chosen.push_back(absent);
        }
        // Swapping the last word into a random place means the rare or absent word does not always
        // come last; when the index drawn is the last, nothing moves.
        std::swap(chosen.back(), chosen[random() % chosen.size()]);
        for (const std::string& word : chosen) query.text += (query.text.empty() ? "" : " ") + word;
        queries.push_back(query);
    }
    return queries;
}

bool SaveQueries(const std::vector<Query>& queries, const std::string& file) {
    std::ofstream out(file);
    for (const Query& query : queries) out << query.kind << '\t' << query.text << '\n';
    return static_cast<bool>(out);
}

bool LoadQueries(const std::string& file, std::vector<Query>* queries) {
    std::ifstream in(file);
    std::string line;
    while (std::getline(in, line)) {
        const size_t tab = line.find('\t');
        // A line without a tab ends loading with false, and the lines read before it stay
        // appended.
        if (tab == std::string::npos) return false;
        queries->push_back({line.substr(0, tab), line.substr(tab + 1)});
    }
    // Results are appended, so the check also counts any searches the vector already held.
    return !queries->empty();
}

}  // namespace compare
