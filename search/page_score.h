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

// A summary of a text's comparable words in 128 bits: two bits for each (by
// two hashes of the word), so a text whose signature lacks either bit of a
// search word does not hold it (MatchWords finds it not); a word whose bits
// are both set may still be missing (another word gave them).
struct WordSignature {
    uint64_t low = 0;
    uint64_t high = 0;
};
// The signature of a text, and how many comparable words it has in *words.
WordSignature SignatureOf(std::string_view foldedText, uint32_t* words = nullptr);
// The signatures of the scored search words, one by one.
std::vector<WordSignature> SearchSignatures(const std::vector<std::string>& searchWords);
// The search words a text of that signature may hold: bit i for search word i.
uint32_t WordsItMayHold(const WordSignature& text, const std::vector<WordSignature>& searchWords);

// The page's score for that many search words: higher is better. It grows
// with the words found in each text, so a signal whose found holds at least
// the words its text holds (WordsItMayHold of its signature), with the text's
// own word count, gives at least the page's score: a page whose ceiling is
// below a list's worst page can be passed over before its address is read.
double PageScore(size_t searchWords, const PageSignals& page);
