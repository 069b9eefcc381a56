// The other way a user could keep their pages searchable: an SQLite FTS5
// table, filled one page per transaction as a browser add-on inserts pages
// on load, and searched for "the next page after this one that holds every
// word" and "every page that holds the words".
//
// Two layouts. Defaults: FTS5 and SQLite as they come (the table keeps its
// own copy of the text, with word positions; rollback journal, full sync).
// Lean: a contentless table without word positions (content='', detail=none)
// in write-ahead-log mode, the addresses in a plain table beside it.
#pragma once

#include <sqlite3.h>

#include <cstdint>
#include <string>
#include <vector>

namespace compare {

enum class Fts5Layout { kDefaults, kLean };

// "defaults" or "lean"; false for any other name.
bool ParseLayout(const std::string& name, Fts5Layout* layout);
const char* LayoutName(Fts5Layout layout);

class Fts5Store {
  public:
    Fts5Store() = default;
    ~Fts5Store();
    Fts5Store(const Fts5Store&) = delete;
    Fts5Store& operator=(const Fts5Store&) = delete;

    // Opens the database file, making the tables when they are missing. False
    // with SQLite's message.
    bool Open(const std::string& file, Fts5Layout layout, std::string* error);

    // Adds one page in a transaction of its own.
    bool Add(const std::string& address, const std::string& title, const std::string& body);

    // The page of row replaced by one of the same row (defaults layout): its
    // row deleted and inserted again in one transaction, as an add-on does
    // when a page it holds is loaded again.
    bool Replace(int64_t row, const std::string& address, const std::string& title,
                 const std::string& body);

    // The row of the page at address (defaults layout), 0 when there is none.
    int64_t RowOf(const std::string& address);

    // The next page after row *position (circularly) that holds every word
    // of match and is not row *position itself: its row goes to *position,
    // its address is returned; "" when there is none.
    std::string Next(const std::string& match, int64_t* position);

    // The number of pages that hold every word of match, each row read.
    int64_t All(const std::string& match);

    // The addresses of the first limit pages that hold every word of match
    // in FTS5's rank order (bm25).
    std::vector<std::string> Ranked(const std::string& match, int64_t limit);

    // Distinct words of the pages with the number of pages holding each,
    // through fn(word, pages).
    template <class Fn>
    void ForEachWord(Fn&& fn);

    // The FTS5 query of a search text: each of its words a quoted string.
    static std::string MatchExpression(const std::string& text);

  private:
    bool Exec(const char* sql, std::string* error);
    sqlite3_stmt* Prepare(const char* sql);
    std::string AddressOf(int64_t row);

    Fts5Layout m_layout = Fts5Layout::kDefaults;
    sqlite3* m_db = nullptr;
    sqlite3_stmt* m_insertPage = nullptr;
    sqlite3_stmt* m_insertAddress = nullptr;
    sqlite3_stmt* m_after = nullptr;
    sqlite3_stmt* m_from = nullptr;
    sqlite3_stmt* m_address = nullptr;
    sqlite3_stmt* m_all = nullptr;
    sqlite3_stmt* m_ranked = nullptr;
};

template <class Fn>
void Fts5Store::ForEachWord(Fn&& fn) {
    Exec("CREATE VIRTUAL TABLE IF NOT EXISTS temp.words USING fts5vocab(main, pages, 'row')",
         nullptr);
    sqlite3_stmt* walk = Prepare("SELECT term, doc FROM temp.words");
    while (walk && sqlite3_step(walk) == SQLITE_ROW)
        fn(std::string(reinterpret_cast<const char*>(sqlite3_column_text(walk, 0))),
           sqlite3_column_int64(walk, 1));
    sqlite3_finalize(walk);
}

}  // namespace compare
