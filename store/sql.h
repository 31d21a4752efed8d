// Thin object layer over SQLite: every failure is reported by throwing SqlError.
#pragma once

#include <exception>
#include <string>
#include <string_view>

struct sqlite3;
struct sqlite3_stmt;

namespace quillet {

// Code of the errors raised by this layer itself rather than by SQLite.
constexpr int kSqlWrapperError = 1000;

class SqlError : public std::exception {
public:
    SqlError(int code, std::string_view detail);
    virtual ~SqlError() = default;

    int code() const noexcept { return code_; }
    // "NAME[code]: detail", e.g. "SQLWRAP_ERROR[1000]: Invalid scalar query".
    const std::string& message() const noexcept { return message_; }
    const char* what() const noexcept override { return message_.c_str(); }

    // "SQLITE_BUSY" for 5, "SQLWRAP_ERROR" for 1000, "UNKNOWN_ERROR" for codes not listed.
    static const char* codeName(int code) noexcept;

private:
    int code_;
    std::string message_;
};

// A forward-only cursor over one prepared statement. Moving transfers the statement;
// the source is left empty (at its end, no statement).
class SqlQuery {
public:
    SqlQuery() = default;
    SqlQuery(sqlite3* db, sqlite3_stmt* stmt, bool atEnd, bool ownsStatement);
    SqlQuery(SqlQuery&& other) noexcept;
    SqlQuery& operator=(SqlQuery&& other) noexcept;
    SqlQuery(const SqlQuery&) = delete;
    SqlQuery& operator=(const SqlQuery&) = delete;
    virtual ~SqlQuery();

    bool atEnd() const noexcept { return atEnd_; }
    void advance();
    void finish();

    int columnCount() const;
    const char* columnName(int column) const;
    const char* columnDeclaredType(int column) const;
    int columnType(int column) const;
    // Index of the first column whose name matches exactly; throws when there is none.
    int columnIndex(std::string_view name) const;

    // Raw UTF-8 text of a column, null for a NULL value.
    const char* textAt(int column) const;

    bool isNull(int column) const;
    bool isNull(std::string_view name) const { return isNull(columnIndex(name)); }
    int intField(int column, int fallback = 0) const;
    int intField(std::string_view name, int fallback = 0) const {
        return intField(columnIndex(name), fallback);
    }
    long long int64Field(int column, long long fallback = 0) const;
    long long int64Field(std::string_view name, long long fallback = 0) const {
        return int64Field(columnIndex(name), fallback);
    }
    double doubleField(int column, double fallback = 0.0) const;
    double doubleField(std::string_view name, double fallback = 0.0) const {
        return doubleField(columnIndex(name), fallback);
    }
    std::string textField(int column, std::string_view fallback = {}) const;
    std::string textField(std::string_view name, std::string_view fallback = {}) const {
        return textField(columnIndex(name), fallback);
    }
    std::u16string textFieldWide(std::string_view name, std::u16string_view fallback = {}) const;
    // The column's text in code page 936. `lossless` turns false when a character had no
    // 936 form (it was written as "?").
    std::string textFieldAnsi(std::string_view name, std::string_view fallback = {},
                              bool* lossless = nullptr) const;
    std::string blobField(int column) const;

private:
    void checkStatement() const;
    void checkColumn(int column) const;
    void release() noexcept;

    sqlite3* db_ = nullptr;
    sqlite3_stmt* stmt_ = nullptr;
    bool atEnd_ = true;
    int columns_ = 0;
    bool ownsStatement_ = true;
};

// A whole result held in memory (sqlite3_get_table). Moving transfers the result.
class SqlTable {
public:
    SqlTable() = default;
    SqlTable(char** results, int rows, int columns);
    SqlTable(SqlTable&& other) noexcept;
    SqlTable& operator=(SqlTable&& other) noexcept;
    SqlTable(const SqlTable&) = delete;
    SqlTable& operator=(const SqlTable&) = delete;
    virtual ~SqlTable();

    int columnCount() const;
    int rowCount() const;
    void selectRow(int row);
    const char* columnName(int column) const;
    int columnIndex(std::string_view name) const;

    const char* cell(int column) const;
    const char* cell(std::string_view name) const { return cell(columnIndex(name)); }
    bool isNullCell(int column) const { return cell(column) == nullptr; }
    bool isNullCell(std::string_view name) const { return cell(name) == nullptr; }
    int intCell(int column, int fallback = 0) const;
    int intCell(std::string_view name, int fallback = 0) const {
        return intCell(columnIndex(name), fallback);
    }
    double doubleCell(int column, double fallback = 0.0) const;
    double doubleCell(std::string_view name, double fallback = 0.0) const {
        return doubleCell(columnIndex(name), fallback);
    }
    std::string textCell(int column, std::string_view fallback = {}) const;
    std::string textCell(std::string_view name, std::string_view fallback = {}) const {
        return textCell(columnIndex(name), fallback);
    }

private:
    void checkResults() const;
    void checkColumn(int column) const;
    void release() noexcept;

    char** results_ = nullptr;
    int rows_ = 0;
    int columns_ = 0;
    int current_ = 0;
};

// A compiled statement that can be bound and run repeatedly. Parameters count from 1.
class SqlStatement {
public:
    SqlStatement() = default;
    SqlStatement(sqlite3* db, sqlite3_stmt* stmt);
    SqlStatement(SqlStatement&& other) noexcept;
    SqlStatement& operator=(SqlStatement&& other) noexcept;
    SqlStatement(const SqlStatement&) = delete;
    SqlStatement& operator=(const SqlStatement&) = delete;
    virtual ~SqlStatement();

    // Runs once and resets; returns the number of rows changed.
    int runStatement();
    // Runs one step; the query borrows the statement, which must outlive it.
    SqlQuery runQuery();

    void bindText(int param, std::string_view utf8);
    // Binds without copying: the text must stay where it is, unchanged, until the statement has
    // run (for loops that bind large texts row after row).
    void bindKeptText(int param, std::string_view utf8);
    void bindInt(int param, int value);
    void bindInt64(int param, long long value);
    void bindDouble(int param, double value);
    void bindBlob(int param, const void* bytes, int length);
    void bindNull(int param);

    void rewind();
    void finish();

private:
    void checkHandles() const;
    void release() noexcept;

    sqlite3* db_ = nullptr;
    sqlite3_stmt* stmt_ = nullptr;
};

class SqlDatabase {
public:
    static constexpr int kDefaultBusyWaitMs = 60000;

    SqlDatabase() = default;
    SqlDatabase(const SqlDatabase&) = delete;
    SqlDatabase& operator=(const SqlDatabase&) = delete;
    virtual ~SqlDatabase();

    // Opens (or creates) the file at a UTF-8 path and applies the busy timeout.
    void open(const std::string& pathUtf8);
    // Opens an existing file for reading only: nothing done through it can change the file.
    void openReadOnly(const std::string& pathUtf8);
    void close() noexcept;
    bool isOpen() const noexcept { return db_ != nullptr; }

    void setBusyWait(int milliseconds);
    int busyWait() const noexcept { return busyWaitMs_; }

    // Runs one or more statements; returns sqlite3_changes.
    int runStatement(const std::string& sql);
    SqlQuery runQuery(const std::string& sql);
    // First column of the first row, read as a decimal integer.
    int runScalar(const std::string& sql);
    SqlTable fetchTable(const std::string& sql);
    SqlStatement compileStatement(const std::string& sql);
    bool hasTable(std::string_view name);
    int lastInsertRowId() const;
    // The SQLite handle, for registering functions; null while closed.
    sqlite3* nativeHandle() const noexcept { return db_; }

private:
    void checkOpen() const;
    void openWith(const std::string& pathUtf8, int flags);

    sqlite3* db_ = nullptr;
    int busyWaitMs_ = kDefaultBusyWaitMs;
};

// Reads a text as C's atoi does, without overflow: optional blanks and sign, then the
// leading decimal digits; anything else gives 0. Values beyond int are clamped.
int parseLeadingInt(const char* text) noexcept;

} // namespace quillet
