// Word extraction from page text, independent of where the words go: the
// HTML walk (StripHtml), the cutting of 8-bit text into candidate words
// (SplitWords), and the forms of a candidate that a page's word set receives
// (AddPageWordForms: trimming and the singular rule). Page capture feeds them
// into a page's CDictionary; tests and benchmarks feed them into their own
// sinks. No allocation per chunk or word; words pass as pointer and length.
// Stateless apart from the sink: safe on any thread, one call per sink.
#pragma once

#include <cstddef>
#include <string_view>

#include "dictionary/letter_table.h"

// The chunk buffer of the HTML walk: at most 255 characters and a terminator.
constexpr size_t kChunkBufferBytes = 256;
// The longest run of word characters that is offered. Body text never has
// longer runs (the chunk holds 255); a longer run in an address or a title is
// cut to its first 255 bytes.
constexpr size_t kMaxRunBytes = kChunkBufferBytes - 1;

// Receives the candidate words of SplitWords.
class IPageWordSink {
  public:
    // word: length bytes inside the caller's text, valid only during the
    // call. False when the word could not be added.
    virtual bool AddPageWord(const char* word, int length) = 0;

  protected:
    ~IPageWordSink() = default;
};

// Cuts 8-bit text into runs of word characters (the letter table) and offers
// each run, and each prefix closed by a "." or "," at position 2 or later, to
// the sink, and the parts of a run joined by "_" or "." (each stretch between
// joiners of two bytes or more: pg, stat, activity of pg_stat_activity). A
// refused prefix logs "Cannot add word 576", a refused run "Cannot add word
// 595", a refused part "Cannot add word 597". A run of one character is never
// offered.
void SplitWords(const char* text, size_t length, IPageWordSink& sink);

// Walks 8-bit HTML once: drops tags, comments, scripts and entities, cuts the
// running text into chunks at blanks and tags, and runs SplitWords on every
// chunk. Reads only text[0 .. length).
void StripHtmlText(const char* text, size_t length, IPageWordSink& sink);

// Folds UTF-16 HTML to 8-bit text for words (platform/word_fold.h; one
// temporary buffer) and walks it with StripHtmlText.
void StripHtml(std::u16string_view html, IPageWordSink& sink);

// The forms of a candidate word that a page's word set receives. Drops the
// leading and trailing bytes of ".,'" (nothing left: true), adds the rest with
// add(bytes, length) -> bool, then, for a word of more than 2 bytes ending in
// "s" or "S", its singular form:
//   ...'s -> without the last two bytes; ...ies -> nothing more;
//   ...es -> without the "s"; ...as, ...is, ...os, ...us, ...ss -> nothing
//   more; any other ...s -> without the "s".
// The result is false when an add fails (the last add's result counts).
template <class AddFn>
bool AddPageWordForms(const char* word, int length, AddFn&& add) {
    auto trimmed = [](char c) { return c == '.' || c == ',' || c == '\''; };
    int begin = 0;
    while (begin < length && trimmed(word[begin])) ++begin;
    if (begin >= length) return true;
    int end = length;
    while (trimmed(word[end - 1])) --end;  // stops at word[begin] at the latest
    const char* w = word + begin;
    const int n = end - begin;
    if (!add(w, n)) return false;
    if (n <= 2 || (w[n - 1] != 's' && w[n - 1] != 'S')) return true;
    const char b = w[n - 2];
    const char a = w[n - 3];
    if (b == '\'') return add(w, n - 2);
    if (b == 'e' || b == 'E') {
        if (a == 'i' || a == 'I') return true;
        return add(w, n - 1);
    }
    switch (letters::FoldCase(static_cast<uint8_t>(b))) {
        case 'a':
        case 'i':
        case 'o':
        case 'u':
        case 's':
            return true;
        default:
            return add(w, n - 1);
    }
}
