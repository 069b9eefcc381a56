// The score of one page of the ranked list, from what the store knows of it
// without counting words: the search's words in its title and in its address
// (the last part of the path, and the rest), how many distinct words it holds
// and how recently it was captured. Every page scored holds all the search's
// words (the index found it). docs/ranking.md describes the score and its
// weights. Pure functions; any thread.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// The forms words are compared in: the bytes of the folded 8-bit text (the
// search box's, or FoldForWords of a title) cut at every byte that is not a
// word character and at "_" and ".", in lower case, with a final "s" taken
// off a word of four bytes or more, so that "functions" in a title meets
// "function" in a search. Words of one byte are left out.
std::vector<std::string> ComparableWords(std::string_view foldedText);

// What a page brings to its score.
struct PageSignals {
    std::vector<std::string> titleWords;  // ComparableWords of the folded title
    std::vector<std::string> leafWords;   // of the address's last path part
    std::vector<std::string> pathWords;   // of the rest of the address after "//"
    uint32_t wordCount = 0;               // distinct words; 0 when not known
    int64_t ageSeconds = 0;               // since its capture
};

// The page's score for the search's words (ComparableWords of the search
// text, without repeats): higher is better.
double PageScore(const std::vector<std::string>& searchWords, const PageSignals& page);

// The signals of an address (8-bit, folded for words) and title (folded).
PageSignals SignalsOf(std::string_view foldedAddress, std::string_view foldedTitle);
