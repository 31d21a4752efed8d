// The application's database connection: ordinary failures become plain return values.
#pragma once

#include "store/sql.h"

#include <memory>
#include <string>
#include <string_view>

namespace quillet {

class SQLiteConn {
public:
    // Opens (or creates) the database file; null when it cannot be opened.
    static std::unique_ptr<SQLiteConn> open(const std::string& pathUtf8);
    // Opens an existing database file that nothing done through the connection may change;
    // null when it cannot be opened.
    static std::unique_ptr<SQLiteConn> openReadOnly(const std::string& pathUtf8);

    SQLiteConn(const SQLiteConn&) = delete;
    SQLiteConn& operator=(const SQLiteConn&) = delete;
    virtual ~SQLiteConn();

    // Rows changed, or 0 when the statement failed.
    int runStatement(const std::string& sqlUtf8) noexcept;
    // The query, or an empty one (at its end) when it failed.
    SqlQuery runQuery(const std::string& sqlUtf8) noexcept;
    // The integer, or -1 when the query failed.
    int runScalar(const std::string& sqlUtf8) noexcept;
    // These pass errors on.
    SqlTable fetchTable(const std::string& sqlUtf8);
    SqlStatement compileStatement(const std::string& sqlUtf8);
    void beginTransaction();
    void commitTransaction();
    void rollbackTransaction();

    bool hasTable(std::string_view name);
    int lastInsertRowId() const { return db_->lastInsertRowId(); }
    SqlDatabase& database() { return *db_; }

private:
    explicit SQLiteConn(std::unique_ptr<SqlDatabase> db);

    std::unique_ptr<SqlDatabase> db_;
};

// Begins a transaction and rolls it back when it goes out of scope uncommitted, so an
// all-or-nothing sequence that fails or throws half way leaves the database as it was.
class SqlTransaction {
public:
    explicit SqlTransaction(SQLiteConn& conn);
    SqlTransaction(const SqlTransaction&) = delete;
    SqlTransaction& operator=(const SqlTransaction&) = delete;
    ~SqlTransaction();

    void commit();

private:
    SQLiteConn& conn_;
    bool open_ = true;
};

// A UTF-8 text as an SQL literal: between single quotes, each quote doubled.
std::string sqlQuote(std::string_view utf8);

// Every connection also knows the SQL function contains(text, keyword): 1 when the keyword
// occurs in the text, ASCII letters compared without regard to case (as LIKE does), every other
// character literally ("%", "_" and quotes find themselves); NULL text gives 0. It scans far
// faster than a LIKE pattern, which matters for the search run on every keystroke.

// The LIKE pattern "%text%" that matches `text` literally (with "escape '\'"):
// "%", "_" and "\" typed by the operator find themselves.
std::string likeContains(std::string_view utf8);

} // namespace quillet
