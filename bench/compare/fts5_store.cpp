/*
 * Wraps one SQLite database holding an FTS5 table of pages, in one of two layouts chosen at Open.
 * Open creates the tables when they are missing and prepares the statements that every later call
 * reuses; the destructor finalizes them and closes the database. In the lean layout each page's
 * address goes into the addresses table first, and its new id becomes the page's FTS5 rowid, so
 * AddressOf looks the address up there. In the defaults layout the address sits in an unindexed
 * column of the FTS5 table itself. Next, All and Ranked find rows by MATCH and turn them into
 * addresses through AddressOf.
 */
#include "bench/compare/fts5_store.h"

#include <sstream>

namespace compare {

// Leaves *layout untouched when the name is unknown; the two names are the ones LayoutName gives
// back, so its output parses back to the same layout.
bool ParseLayout(const std::string& name, Fts5Layout* layout) {
    if (name == "defaults")
        *layout = Fts5Layout::kDefaults;
    else if (name == "lean")
        *layout = Fts5Layout::kLean;
    else
        return false;
    return true;
}

const char* LayoutName(Fts5Layout layout) {
    // Anything that is not kLean is named defaults.
    return layout == Fts5Layout::kLean ? "lean" : "defaults";
}

Fts5Store::~Fts5Store() {
    // Finalizing a null statement does nothing in SQLite, so statements this layout never prepared
    // (m_insertAddress in defaults), or that an early-failing Open left null, need no checks; the
    // statements go before the connection they belong to.
    for (sqlite3_stmt* statement :
         {m_insertPage, m_insertAddress, m_after, m_from, m_address, m_all, m_ranked})
        sqlite3_finalize(statement);
    sqlite3_close(m_db);
}

// Runs one or more statements with no row callback; error may be null when only success matters,
// as in the BEGIN, COMMIT and ROLLBACK calls.
bool Fts5Store::Exec(const char* sql, std::string* error) {
    char* message = nullptr;
    if (sqlite3_exec(m_db, sql, nullptr, nullptr, &message) == SQLITE_OK) return true;
    // SQLite may leave no message, hence the fallback text; freeing a null message does nothing.
    if (error) *error = message ? message : "SQLite failed";
    sqlite3_free(message);
    return false;
}

// Returns null when the SQL does not compile, for example when it names a column that this
// layout's tables lack; callers test for that.
sqlite3_stmt* Fts5Store::Prepare(const char* sql) {
    sqlite3_stmt* statement = nullptr;
    sqlite3_prepare_v2(m_db, sql, -1, &statement, nullptr);
    return statement;
}

bool Fts5Store::Open(const std::string& file, Fts5Layout layout, std::string* error) {
    m_layout = layout;
    if (sqlite3_open(file.c_str(), &m_db) != SQLITE_OK) {
        *error = sqlite3_errmsg(m_db);
        return false;
    }
    // The lean schema switches the file to write-ahead logging and makes a contentless table
    // without positions, so FTS5 keeps no copy of the text and the addresses need a table of their
    // own.
    const bool lean = layout == Fts5Layout::kLean;
    const char* schema =
        lean ? "PRAGMA journal_mode=WAL;"
               "CREATE VIRTUAL TABLE IF NOT EXISTS pages USING fts5(title, body, content='', "
               "detail=none);"
               "CREATE TABLE IF NOT EXISTS addresses(id INTEGER PRIMARY KEY, address TEXT);"
             : "CREATE VIRTUAL TABLE IF NOT EXISTS pages USING fts5(address UNINDEXED, title, "
               "body);";
    // IF NOT EXISTS lets the file be opened again once filled; opening it in the other layout
    // keeps the old tables, and a statement below then fails to prepare.
    if (!Exec(schema, error)) return false;
    if (lean) {
        // Lean inserts give the rowid explicitly, taken from the addresses row, because a
        // contentless table stores nothing to look the address up by.
        m_insertPage = Prepare("INSERT INTO pages(rowid, title, body) VALUES (?1, ?2, ?3)");
        m_insertAddress = Prepare("INSERT INTO addresses(address) VALUES (?1)");
        m_address = Prepare("SELECT address FROM addresses WHERE id = ?1");
    } else {
        m_insertPage = Prepare("INSERT INTO pages(address, title, body) VALUES (?1, ?2, ?3)");
        m_address = Prepare("SELECT address FROM pages WHERE rowid = ?1");
    }
    // These are the two halves of a circular Next: the first match after the position, and the
    // first match from the start up to it, each one row in rowid order.
    m_after = Prepare(
        "SELECT rowid FROM pages WHERE pages MATCH ?1 AND rowid > ?2 ORDER BY rowid LIMIT 1");
    m_from = Prepare(
        "SELECT rowid FROM pages WHERE pages MATCH ?1 AND rowid < ?2 ORDER BY rowid LIMIT 1");
    m_all = Prepare("SELECT rowid FROM pages WHERE pages MATCH ?1");
    // rank is FTS5's relevance column (bm25 by default), where lower is better, so ascending order
    // puts the best page first.
    m_ranked = Prepare("SELECT rowid FROM pages WHERE pages MATCH ?1 ORDER BY rank LIMIT ?2");
    // All statements are checked together; m_insertAddress exists only in the lean layout.
    if (!m_ranked || !m_insertPage || !m_address || !m_after || !m_from || !m_all ||
        (lean && !m_insertAddress)) {
        *error = sqlite3_errmsg(m_db);
        return false;
    }
    return true;
}

bool Fts5Store::Add(const std::string& address, const std::string& title, const std::string& body) {
    // Each page gets its own BEGIN and COMMIT, so the timing includes one commit per page.
    if (!Exec("BEGIN", nullptr)) return false;
    int64_t row = 0;
    bool ok = true;
    if (m_layout == Fts5Layout::kLean) {
        // SQLITE_STATIC binds the caller's string buffers without copying, so they must stay alive
        // until the step below; they are bound again on every call.
        sqlite3_bind_text(m_insertAddress, 1, address.data(), static_cast<int>(address.size()),
                          SQLITE_STATIC);
        ok = sqlite3_step(m_insertAddress) == SQLITE_DONE;
        sqlite3_reset(m_insertAddress);
        // The id just given to the address becomes the page's rowid, which ties the two tables
        // together row for row.
        row = sqlite3_last_insert_rowid(m_db);
        sqlite3_bind_int64(m_insertPage, 1, row);
    } else {
        sqlite3_bind_text(m_insertPage, 1, address.data(), static_cast<int>(address.size()),
                          SQLITE_STATIC);
    }
    sqlite3_bind_text(m_insertPage, 2, title.data(), static_cast<int>(title.size()), SQLITE_STATIC);
    sqlite3_bind_text(m_insertPage, 3, body.data(), static_cast<int>(body.size()), SQLITE_STATIC);
    // When the address insert failed, the page insert is skipped and the transaction rolled back;
    // the result is true only when both steps and the COMMIT succeed.
    ok = ok && sqlite3_step(m_insertPage) == SQLITE_DONE;
    sqlite3_reset(m_insertPage);
    return Exec(ok ? "COMMIT" : "ROLLBACK", nullptr) && ok;
}

bool Fts5Store::Replace(int64_t row, const std::string& address, const std::string& title,
                        const std::string& body) {
    // The lean layout is refused before any transaction starts, as is a failed BEGIN. These two
    // statements are prepared and finalized on each call rather than kept.
    if (m_layout != Fts5Layout::kDefaults || !Exec("BEGIN", nullptr)) return false;
    sqlite3_stmt* remove = Prepare("DELETE FROM pages WHERE rowid = ?1");
    sqlite3_stmt* insert =
        Prepare("INSERT INTO pages(rowid, address, title, body) VALUES (?1, ?2, ?3, ?4)");
    bool ok = remove && insert;
    if (ok) {
        // Deleting and then inserting with the same rowid keeps the row number, so a Next position
        // held on this page still names it.
        sqlite3_bind_int64(remove, 1, row);
        ok = sqlite3_step(remove) == SQLITE_DONE;
        sqlite3_bind_int64(insert, 1, row);
        sqlite3_bind_text(insert, 2, address.data(), static_cast<int>(address.size()),
                          SQLITE_STATIC);
        sqlite3_bind_text(insert, 3, title.data(), static_cast<int>(title.size()), SQLITE_STATIC);
        sqlite3_bind_text(insert, 4, body.data(), static_cast<int>(body.size()), SQLITE_STATIC);
        ok = ok && sqlite3_step(insert) == SQLITE_DONE;
    }
    sqlite3_finalize(remove);
    sqlite3_finalize(insert);
    return Exec(ok ? "COMMIT" : "ROLLBACK", nullptr) && ok;
}

std::string Fts5Store::AddressOf(int64_t row) {
    sqlite3_bind_int64(m_address, 1, row);
    std::string address;
    // The text is copied into address before reset, because reset ends the life of the column
    // pointer; an unknown row gives an empty string.
    if (sqlite3_step(m_address) == SQLITE_ROW)
        address = reinterpret_cast<const char*>(sqlite3_column_text(m_address, 0));
    sqlite3_reset(m_address);
    return address;
}

int64_t Fts5Store::RowOf(const std::string& address) {
    // This is prepared on each call; in the lean layout pages has no address column, so the
    // statement does not compile and the row stays 0.
    sqlite3_stmt* find = Prepare("SELECT rowid FROM pages WHERE address = ?1 LIMIT 1");
    int64_t row = 0;
    if (find) {
        sqlite3_bind_text(find, 1, address.data(), static_cast<int>(address.size()), SQLITE_STATIC);
        if (sqlite3_step(find) == SQLITE_ROW) row = sqlite3_column_int64(find, 0);
    }
    sqlite3_finalize(find);
    return row;
}

std::string Fts5Store::Next(const std::string& match, int64_t* position) {
    // After the position, then round from the start up to (not including) it.
    for (sqlite3_stmt* query : {m_after, m_from}) {
        // Example: with matching rows 3, 7 and 9 and *position 9, m_after finds nothing and m_from
        // finds 3. With only row 7 matching and *position 7, neither query finds a row, so "" is
        // returned and *position stays 7. A position of 0 finds the first match.
        sqlite3_bind_text(query, 1, match.c_str(), -1, SQLITE_STATIC);
        sqlite3_bind_int64(query, 2, *position);
        int64_t row = 0;
        if (sqlite3_step(query) == SQLITE_ROW) row = sqlite3_column_int64(query, 0);
        sqlite3_reset(query);
        // A row of 0 stands for no row found.
        if (row > 0) {
            *position = row;
            return AddressOf(row);
        }
    }
    return {};
}

int64_t Fts5Store::All(const std::string& match) {
    sqlite3_bind_text(m_all, 1, match.c_str(), -1, SQLITE_STATIC);
    int64_t pages = 0;
    while (sqlite3_step(m_all) == SQLITE_ROW) {
        // Each address is read and dropped, so the count costs what listing the pages would; only
        // the number of rows is returned.
        AddressOf(sqlite3_column_int64(m_all, 0));
        ++pages;
    }
    sqlite3_reset(m_all);
    return pages;
}

std::vector<std::string> Fts5Store::Ranked(const std::string& match, int64_t limit) {
    sqlite3_bind_text(m_ranked, 1, match.c_str(), -1, SQLITE_STATIC);
    sqlite3_bind_int64(m_ranked, 2, limit);
    std::vector<int64_t> rows;
    while (sqlite3_step(m_ranked) == SQLITE_ROW) rows.push_back(sqlite3_column_int64(m_ranked, 0));
    sqlite3_reset(m_ranked);
    std::vector<std::string> addresses;
    for (int64_t row : rows) addresses.push_back(AddressOf(row));
    return addresses;
}

// Each whitespace-separated word is wrapped in double quotes, so FTS5 reads it as a string and not
// as AND, OR, NOT, NEAR or column syntax; words side by side are all required. Example: unique ptr
// gives "unique" "ptr".
std::string Fts5Store::MatchExpression(const std::string& text) {
    std::istringstream words(text);
    std::string word, match;
    while (words >> word) {
        if (!match.empty()) match.push_back(' ');
        match += "\"" + word + "\"";
    }
    return match;
}

}  // namespace compare
