// The score of one page of the ranked list, from what the store knows of it
// without counting words: the search's words in its title and in its address
// (the last part of the path, and the rest), how many distinct words it holds
// and how recently it was captured. Every page scored holds all the search's
// words (the index found it). docs/ranking.md describes the score and its
// weights. Pure functions; any thread; nothing is allocated per page.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// The search words compared at most; more are left out of the score (not of
// the search).
inline constexpr size_t kScoredSearchWords = 32;

// The forms words are compared in: the bytes of the folded 8-bit text (the
// search box's, or FoldForWords of a title) cut at every byte that is not a
// word character and at "_" and ".", in lower case, with a final "s" taken
// off a word of four bytes or more, so that "functions" in a title meets
// "function" in a search. Words of one byte are left out.
std::vector<std::string> ComparableWords(std::string_view foldedText);

// What one text (a title, a part of an address) holds of the search words:
// how many comparable words it has, and which search words are among them
// (bit i for search word i).
struct WordMatch {
    uint32_t words = 0;
    uint32_t found = 0;
};
WordMatch MatchWords(std::string_view foldedText, const std::vector<std::string>& searchWords);

// What a page brings to its score.
struct PageSignals {
    WordMatch title;         // of the folded title
    WordMatch leaf;          // of the address's last path part, without the file's kind
    WordMatch path;          // of the rest of the address after "//"
    uint32_t wordCount = 0;  // distinct words; 0 when not known
    int64_t ageSeconds = 0;  // since its capture
};

// The signals of an address (8-bit, folded for words) and title (folded) for
// the search words (ComparableWords of the search text, without repeats).
PageSignals SignalsOf(std::string_view foldedAddress, std::string_view foldedTitle,
                      const std::vector<std::string>& searchWords);
// The address's part of them: sets leaf and path of *signals.
void MatchAddress(std::string_view foldedAddress, const std::vector<std::string>& searchWords,
                  PageSignals* signals);

// The parts of an address (8-bit, folded for words) the score compares: its
// last path part without the file's kind, and the rest after "//" (host and
// folders); query and fragment left out.
struct AddressParts {
    std::string_view leaf;
    std::string_view path;
};
AddressParts SplitAddress(std::string_view foldedAddress);

// A 64-bit summary of a text's comparable words: one bit for each (by a hash
// of the word), so a text whose signature lacks a search word's bit does not
// hold it (MatchWords finds it not); a bit that is set may come from another
// word. SearchSignature gives the bits of the scored search words.
uint64_t WordSignature(std::string_view foldedText);
uint64_t SearchSignature(const std::vector<std::string>& searchWords);

// The page's score for that many search words: higher is better.
double PageScore(size_t searchWords, const PageSignals& page);

// The match of a text that is exactly the search's words. A page's score with
// it in place of a signal not yet known is the most the page can score
// whatever that signal turns out to be (the score grows with each share and
// focus), so a page whose ceiling is below a list's worst page can be passed
// over before its address is read.
WordMatch EveryWord(size_t searchWords);
