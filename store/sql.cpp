// SQLite object layer: connection, cursor, in-memory table and compiled statement.
#include "store/sql.h"

#include "platform/text.h"

#include <climits>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <sqlite3.h>
#include <utility>

namespace quillet {

// ---------------------------------------------------------------- SqlError

namespace {
// Builds "NAME[code]: detail" text, e.g. code 5 with detail "database is locked" gives
// "SQLITE_BUSY[5]: database is locked".
std::string formatMessage(int code, std::string_view detail) {
    std::string message = SqlError::codeName(code);
    message += '[';
    message += std::to_string(code);
    message += "]: ";
    message += detail;
    return message;
}

std::string errorText(sqlite3* db) {
    // A null handle yields an empty detail; sqlite3_open_v2 can fail without giving back a
    // connection.
    const char* text = db ? sqlite3_errmsg(db) : nullptr;
    return text ? text : "";
}

// Throws the error held by an sqlite3_exec/sqlite3_get_table message, freeing it.
[[noreturn]] void throwWithSqliteText(int code, char* text) {
    // The text is copied before sqlite3_free, because the freed buffer must not be read
    // afterwards.
    std::string detail = text ? text : "";
    sqlite3_free(text);
    throw SqlError(code, detail);
}
} // namespace

SqlError::SqlError(int code, std::string_view detail)
    : code_(code), message_(formatMessage(code, detail)) {}

const char* SqlError::codeName(int code) noexcept {
    static const char* const names[] = {
        "SQLITE_OK",       "SQLITE_ERROR",     "SQLITE_INTERNAL", "SQLITE_PERM",
        "SQLITE_ABORT",    "SQLITE_BUSY",      "SQLITE_LOCKED",   "SQLITE_NOMEM",
        "SQLITE_READONLY", "SQLITE_INTERRUPT", "SQLITE_IOERR",    "SQLITE_CORRUPT",
        "SQLITE_NOTFOUND", "SQLITE_FULL",      "SQLITE_CANTOPEN", "SQLITE_PROTOCOL",
        "SQLITE_EMPTY",    "SQLITE_SCHEMA",    "SQLITE_TOOBIG",   "SQLITE_CONSTRAINT",
        "SQLITE_MISMATCH", "SQLITE_MISUSE",    "SQLITE_NOLFS",    "SQLITE_AUTH",
        "SQLITE_FORMAT",   "SQLITE_RANGE",
    };
    // The table covers the primary codes 0 to 25 by position, so any other value, such as 26 or
    // 266, falls through to the switch.
    if (code >= 0 && code < static_cast<int>(sizeof names / sizeof names[0])) {
        return names[code];
    }
    switch (code) {
    case 100:
        return "SQLITE_ROW";
    case 101:
        return "SQLITE_DONE";
    case kSqlWrapperError:
        return "SQLWRAP_ERROR";
    default:
        return "UNKNOWN_ERROR";
    }
}

int parseLeadingInt(const char* text) noexcept {
    if (!text) {
        return 0;
    }
    const char* p = text;
    // The same whitespace set that isspace accepts in the C locale.
    while (*p == ' ' || *p == '\t' || *p == '\n' || *p == '\r' || *p == '\f' || *p == '\v') {
        ++p;
    }
    bool negative = false;
    if (*p == '+' || *p == '-') {
        negative = *p == '-';
        ++p;
    }
    long long value = 0;
    for (; *p >= '0' && *p <= '9'; ++p) {
        value = value * 10 + (*p - '0');
        // Capping at INT_MAX + 1 stops long digit runs from overflowing long long and still leaves
        // room for INT_MIN after negation: "-2147483648" becomes -2147483648, while "99999999999"
        // is capped to 2147483648 and then cut to INT_MAX below.
        if (value > static_cast<long long>(INT_MAX) + 1) {
            value = static_cast<long long>(INT_MAX) + 1;
        }
    }
    if (negative) {
        value = -value;
    }
    if (value > INT_MAX) {
        value = INT_MAX;
    }
    return static_cast<int>(value);
}

// ---------------------------------------------------------------- SqlQuery

SqlQuery::SqlQuery(sqlite3* db, sqlite3_stmt* stmt, bool atEnd, bool ownsStatement)
    : db_(db), stmt_(stmt), atEnd_(atEnd), columns_(stmt ? sqlite3_column_count(stmt) : 0),
      ownsStatement_(ownsStatement) {}

// The source is left with no statement and at its end, so its destructor finalizes nothing. The
// ownership flag is copied as it is.
SqlQuery::SqlQuery(SqlQuery&& other) noexcept
    : db_(other.db_), stmt_(std::exchange(other.stmt_, nullptr)),
      atEnd_(std::exchange(other.atEnd_, true)), columns_(std::exchange(other.columns_, 0)),
      ownsStatement_(other.ownsStatement_) {}

SqlQuery& SqlQuery::operator=(SqlQuery&& other) noexcept {
    if (this != &other) {
        // The statement this object holds is finalized first, when it is owned, so nothing leaks
        // when it is overwritten.
        release();
        db_ = other.db_;
        stmt_ = std::exchange(other.stmt_, nullptr);
        atEnd_ = std::exchange(other.atEnd_, true);
        columns_ = std::exchange(other.columns_, 0);
        ownsStatement_ = other.ownsStatement_;
    }
    return *this;
}

SqlQuery::~SqlQuery() {
    release();
}

void SqlQuery::release() noexcept {
    // The destructor and move assignment are noexcept, so a finalize error is swallowed here
    // instead of escaping.
    try {
        finish();
    } catch (const SqlError&) {
        // The statement is gone either way; nothing a caller could do with the error.
    }
}

void SqlQuery::checkStatement() const {
    if (!stmt_) {
        throw SqlError(kSqlWrapperError, "Null Virtual Machine pointer");
    }
}

void SqlQuery::checkColumn(int column) const {
    checkStatement();
    // columns_ is cached at construction, so the bound stays fixed even after the statement is
    // cleared.
    if (column < 0 || column >= columns_) {
        throw SqlError(kSqlWrapperError, "Invalid field index requested");
    }
}

void SqlQuery::advance() {
    checkStatement();
    const int rc = sqlite3_step(stmt_);
    if (rc == SQLITE_DONE) {
        atEnd_ = true;
    } else if (rc != SQLITE_ROW) {
        // An owned statement is finalized. A borrowed one is only reset, so the SqlStatement that
        // owns it can bind and run it again. Either way the pointer is dropped, so later calls
        // throw "Null Virtual Machine pointer".
        const int code = ownsStatement_ ? sqlite3_finalize(stmt_) : sqlite3_reset(stmt_);
        const std::string detail = errorText(db_);
        stmt_ = nullptr;
        atEnd_ = true;
        throw SqlError(code, detail);
    }
}

void SqlQuery::finish() {
    // The pointer is cleared before finalizing, so the object is empty even if this throws. A
    // borrowed statement is left for its SqlStatement to finalize.
    sqlite3_stmt* stmt = std::exchange(stmt_, nullptr);
    atEnd_ = true;
    if (!stmt || !ownsStatement_) {
        return;
    }
    const int rc = sqlite3_finalize(stmt);
    if (rc != SQLITE_OK) {
        throw SqlError(rc, errorText(db_));
    }
}

int SqlQuery::columnCount() const {
    checkStatement();
    return columns_;
}

const char* SqlQuery::columnName(int column) const {
    checkColumn(column);
    return sqlite3_column_name(stmt_, column);
}

const char* SqlQuery::columnDeclaredType(int column) const {
    checkColumn(column);
    return sqlite3_column_decltype(stmt_, column);
}

int SqlQuery::columnType(int column) const {
    checkColumn(column);
    return sqlite3_column_type(stmt_, column);
}

int SqlQuery::columnIndex(std::string_view name) const {
    checkStatement();
    // Linear search with an exact, case-sensitive byte comparison. With duplicate names, the
    // lowest index wins.
    for (int i = 0; i < columns_; ++i) {
        const char* columnName = sqlite3_column_name(stmt_, i);
        if (columnName && name == columnName) {
            return i;
        }
    }
    throw SqlError(kSqlWrapperError, "Invalid field name requested");
}

const char* SqlQuery::textAt(int column) const {
    checkColumn(column);
    // The pointer belongs to SQLite and stays valid only until the next advance, finish or
    // conversion of the same column.
    return reinterpret_cast<const char*>(sqlite3_column_text(stmt_, column));
}

bool SqlQuery::isNull(int column) const {
    return columnType(column) == SQLITE_NULL;
}

int SqlQuery::intField(int column, int fallback) const {
    // Only an SQL NULL takes the fallback. Text or real values are converted by SQLite, e.g.
    // "12abc" gives 12.
    return isNull(column) ? fallback : sqlite3_column_int(stmt_, column);
}

long long SqlQuery::int64Field(int column, long long fallback) const {
    return isNull(column) ? fallback : sqlite3_column_int64(stmt_, column);
}

double SqlQuery::doubleField(int column, double fallback) const {
    return isNull(column) ? fallback : sqlite3_column_double(stmt_, column);
}

std::string SqlQuery::textField(int column, std::string_view fallback) const {
    if (isNull(column)) {
        return std::string(fallback);
    }
    // The text is fetched before the byte count, so the count measures the UTF-8 form. Using the
    // count keeps embedded NUL bytes.
    const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(stmt_, column));
    const int bytes = sqlite3_column_bytes(stmt_, column);
    return text ? std::string(text, static_cast<std::size_t>(bytes)) : std::string();
}

std::u16string SqlQuery::textFieldWide(std::string_view name, std::u16string_view fallback) const {
    const int column = columnIndex(name);
    // NULL returns the fallback unconverted, since it is already UTF-16. Otherwise the column text
    // is read again by index and decoded from UTF-8.
    if (isNull(column)) {
        return std::u16string(fallback);
    }
    return fromUtf8(textField(column));
}

std::string SqlQuery::textFieldAnsi(std::string_view name, std::string_view fallback,
                                    bool* lossless) const {
    // The fallback goes through the same conversion as the column text, so it is given in UTF-8.
    return utf8ToGbk(textField(name, fallback), lossless);
}

std::string SqlQuery::blobField(int column) const {
    checkColumn(column);
    // A zero-length blob yields a null pointer, which becomes an empty string.
    const void* bytes = sqlite3_column_blob(stmt_, column);
    const int length = sqlite3_column_bytes(stmt_, column);
    return bytes ? std::string(static_cast<const char*>(bytes), static_cast<std::size_t>(length))
                 : std::string();
}

// ---------------------------------------------------------------- SqlTable

SqlTable::SqlTable(char** results, int rows, int columns)
    : results_(results), rows_(rows), columns_(columns) {}

// The source keeps no result pointer, so its destructor frees nothing and its checks throw "Null
// Results pointer".
SqlTable::SqlTable(SqlTable&& other) noexcept
    : results_(std::exchange(other.results_, nullptr)), rows_(std::exchange(other.rows_, 0)),
      columns_(std::exchange(other.columns_, 0)), current_(std::exchange(other.current_, 0)) {}

SqlTable& SqlTable::operator=(SqlTable&& other) noexcept {
    if (this != &other) {
        release();
        results_ = std::exchange(other.results_, nullptr);
        rows_ = std::exchange(other.rows_, 0);
        columns_ = std::exchange(other.columns_, 0);
        current_ = std::exchange(other.current_, 0);
    }
    return *this;
}

SqlTable::~SqlTable() {
    release();
}

void SqlTable::release() noexcept {
    if (results_) {
        // The array comes from sqlite3_get_table, so it must go back through sqlite3_free_table
        // rather than delete or free.
        sqlite3_free_table(results_);
        results_ = nullptr;
    }
    rows_ = columns_ = current_ = 0;
}

void SqlTable::checkResults() const {
    if (!results_) {
        throw SqlError(kSqlWrapperError, "Null Results pointer");
    }
}

void SqlTable::checkColumn(int column) const {
    checkResults();
    if (column < 0 || column >= columns_) {
        throw SqlError(kSqlWrapperError, "Invalid field index requested");
    }
}

int SqlTable::columnCount() const {
    checkResults();
    return columns_;
}

int SqlTable::rowCount() const {
    checkResults();
    return rows_;
}

void SqlTable::selectRow(int row) {
    checkResults();
    // current_ starts at row 0, so the first row can be read without calling this.
    if (row < 0 || row >= rows_) {
        throw SqlError(kSqlWrapperError, "Invalid row index requested");
    }
    current_ = row;
}

const char* SqlTable::columnName(int column) const {
    checkColumn(column);
    // The first columns_ entries of the get_table array are the header names.
    return results_[column];
}

int SqlTable::columnIndex(std::string_view name) const {
    checkResults();
    for (int i = 0; i < columns_; ++i) {
        if (results_[i] && name == results_[i]) {
            return i;
        }
    }
    throw SqlError(kSqlWrapperError, "Invalid field name requested");
}

const char* SqlTable::cell(int column) const {
    checkColumn(column);
    // With no data rows, only the header exists, so reading a cell would read past the array.
    if (rows_ == 0) {
        throw SqlError(kSqlWrapperError, "Invalid row index requested");
    }
    // Rows follow the header row by row, so the data row r starts at (r + 1) * columns_. With 3
    // columns, row 1, column 2: (1 + 1) * 3 + 2 = 8.
    return results_[(current_ + 1) * columns_ + column];
}

int SqlTable::intCell(int column, int fallback) const {
    const char* text = cell(column);
    // A NULL cell is a null pointer and takes the fallback. Otherwise the text is parsed like
    // atoi, e.g. "7 items" gives 7 and "x" gives 0.
    return text ? parseLeadingInt(text) : fallback;
}

double SqlTable::doubleCell(int column, double fallback) const {
    const char* text = cell(column);
    // Text with no leading number gives 0.0 from strtod, not the fallback.
    return text ? std::strtod(text, nullptr) : fallback;
}

std::string SqlTable::textCell(int column, std::string_view fallback) const {
    const char* text = cell(column);
    return text ? std::string(text) : std::string(fallback);
}

// ---------------------------------------------------------------- SqlStatement

SqlStatement::SqlStatement(sqlite3* db, sqlite3_stmt* stmt) : db_(db), stmt_(stmt) {}

SqlStatement::SqlStatement(SqlStatement&& other) noexcept
    : db_(other.db_), stmt_(std::exchange(other.stmt_, nullptr)) {}

SqlStatement& SqlStatement::operator=(SqlStatement&& other) noexcept {
    if (this != &other) {
        release();
        db_ = other.db_;
        stmt_ = std::exchange(other.stmt_, nullptr);
    }
    return *this;
}

SqlStatement::~SqlStatement() {
    release();
}

void SqlStatement::release() noexcept {
    // Any finalize error is dropped so the noexcept destructor and move assignment cannot throw.
    try {
        finish();
    } catch (const SqlError&) {
    }
}

void SqlStatement::checkHandles() const {
    if (!db_) {
        throw SqlError(kSqlWrapperError, "Database not open");
    }
    if (!stmt_) {
        throw SqlError(kSqlWrapperError, "Null Virtual Machine pointer");
    }
}

// Only one step is taken, so a statement that returns rows stops after the first one. The change
// count is read before the reset, and the reset keeps the bound values for the next run.
int SqlStatement::runStatement() {
    checkHandles();
    const int rc = sqlite3_step(stmt_);
    if (rc == SQLITE_DONE || rc == SQLITE_ROW) {
        const int changes = sqlite3_changes(db_);
        const int reset = sqlite3_reset(stmt_);
        if (reset != SQLITE_OK) {
            throw SqlError(reset, errorText(db_));
        }
        return changes;
    }
    // sqlite3_reset reports the error of the failed step, and it also readies the statement for
    // another attempt.
    const int code = sqlite3_reset(stmt_);
    throw SqlError(code, errorText(db_));
}

SqlQuery SqlStatement::runQuery() {
    checkHandles();
    const int rc = sqlite3_step(stmt_);
    if (rc == SQLITE_ROW || rc == SQLITE_DONE) {
        // The query borrows the statement (ownsStatement false). Its finish and destruction leave
        // it alive, and rewind resets it before new values are bound.
        return SqlQuery(db_, stmt_, rc == SQLITE_DONE, false);
    }
    const int code = sqlite3_reset(stmt_);
    throw SqlError(code, errorText(db_));
}

namespace {
void bindUtf8(sqlite3* db, sqlite3_stmt* stmt, int param, std::string_view utf8,
              sqlite3_destructor_type lifetime) {
    // The length parameter of sqlite3_bind_text is an int, so longer texts are refused instead of
    // truncated.
    if (utf8.size() > static_cast<std::size_t>(std::numeric_limits<int>::max())) {
        throw SqlError(SQLITE_TOOBIG, "Error binding string param");
    }
    // An empty view may carry a null pointer, which SQLite would store as NULL.
    const char* data = utf8.data() ? utf8.data() : "";
    if (sqlite3_bind_text(stmt, param, data, static_cast<int>(utf8.size()), lifetime) !=
        SQLITE_OK) {
        throw SqlError(sqlite3_errcode(db), "Error binding string param");
    }
}
} // namespace

void SqlStatement::bindText(int param, std::string_view utf8) {
    checkHandles();
    // SQLITE_TRANSIENT makes SQLite copy the bytes at once, so the caller's buffer may change
    // right after.
    bindUtf8(db_, stmt_, param, utf8, SQLITE_TRANSIENT);
}

void SqlStatement::bindKeptText(int param, std::string_view utf8) {
    checkHandles();
    // SQLITE_STATIC skips the copy. SQLite reads the caller's bytes directly when the statement
    // runs.
    bindUtf8(db_, stmt_, param, utf8, SQLITE_STATIC);
}

void SqlStatement::bindInt(int param, int value) {
    checkHandles();
    // A parameter index outside the statement's range fails here with SQLITE_RANGE.
    const int rc = sqlite3_bind_int(stmt_, param, value);
    if (rc != SQLITE_OK) {
        throw SqlError(rc, "Error binding int param");
    }
}

void SqlStatement::bindInt64(int param, long long value) {
    checkHandles();
    const int rc = sqlite3_bind_int64(stmt_, param, value);
    if (rc != SQLITE_OK) {
        throw SqlError(rc, "Error binding int param");
    }
}

void SqlStatement::bindDouble(int param, double value) {
    checkHandles();
    const int rc = sqlite3_bind_double(stmt_, param, value);
    if (rc != SQLITE_OK) {
        throw SqlError(rc, "Error binding double param");
    }
}

void SqlStatement::bindBlob(int param, const void* bytes, int length) {
    checkHandles();
    // Copied like bindText, so the caller's buffer need not outlive the call.
    const int rc = sqlite3_bind_blob(stmt_, param, bytes, length, SQLITE_TRANSIENT);
    if (rc != SQLITE_OK) {
        throw SqlError(rc, "Error binding blob param");
    }
}

void SqlStatement::bindNull(int param) {
    checkHandles();
    const int rc = sqlite3_bind_null(stmt_, param);
    if (rc != SQLITE_OK) {
        throw SqlError(rc, "Error binding NULL param");
    }
}

void SqlStatement::rewind() {
    // Calling this on an empty or finished statement does nothing.
    if (!stmt_) {
        return;
    }
    const int rc = sqlite3_reset(stmt_);
    if (rc != SQLITE_OK) {
        throw SqlError(rc, errorText(db_));
    }
}

void SqlStatement::finish() {
    // The pointer is cleared first, so a second finish or the destructor does not finalize twice.
    sqlite3_stmt* stmt = std::exchange(stmt_, nullptr);
    if (!stmt) {
        return;
    }
    const int rc = sqlite3_finalize(stmt);
    if (rc != SQLITE_OK) {
        throw SqlError(rc, errorText(db_));
    }
}

// ---------------------------------------------------------------- SqlDatabase

SqlDatabase::~SqlDatabase() {
    close();
}

void SqlDatabase::checkOpen() const {
    if (!db_) {
        throw SqlError(kSqlWrapperError, "Database not open");
    }
}

void SqlDatabase::open(const std::string& pathUtf8) {
    openWith(pathUtf8, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE);
}

void SqlDatabase::openReadOnly(const std::string& pathUtf8) {
    openWith(pathUtf8, SQLITE_OPEN_READONLY);
}

void SqlDatabase::openWith(const std::string& pathUtf8, int flags) {
    // Any connection already open is closed first, so reopening does not leak the old handle.
    close();
    sqlite3* db = nullptr;
    const int rc = sqlite3_open_v2(pathUtf8.c_str(), &db, flags, nullptr);
    if (rc != SQLITE_OK) {
        // The message is read before sqlite3_close, because it belongs to the handle being closed.
        const std::string detail = errorText(db);
        sqlite3_close(db);
        throw SqlError(rc, detail);
    }
    db_ = db;
    // The busy timeout is a per-connection setting, so it is applied again on every open.
    sqlite3_busy_timeout(db_, busyWaitMs_);
}

void SqlDatabase::close() noexcept {
    if (db_) {
        // close_v2 defers the close until queries still alive are finished.
        sqlite3_close_v2(db_);
        db_ = nullptr;
    }
}

void SqlDatabase::setBusyWait(int milliseconds) {
    // The value is stored even while closed, so it also applies to the next open.
    busyWaitMs_ = milliseconds;
    if (db_) {
        sqlite3_busy_timeout(db_, busyWaitMs_);
    }
}

int SqlDatabase::runStatement(const std::string& sql) {
    checkOpen();
    char* error = nullptr;
    // sqlite3_exec runs every statement in the text in order, and the return value is the change
    // count of the last one.
    const int rc = sqlite3_exec(db_, sql.c_str(), nullptr, nullptr, &error);
    if (rc != SQLITE_OK) {
        throwWithSqliteText(rc, error);
    }
    return sqlite3_changes(db_);
}

SqlQuery SqlDatabase::runQuery(const std::string& sql) {
    checkOpen();
    sqlite3_stmt* stmt = nullptr;
    // Only the first statement is compiled, and any text after it is ignored.
    const int rc = sqlite3_prepare_v2(db_, sql.c_str(), -1, &stmt, nullptr);
    if (rc != SQLITE_OK) {
        throw SqlError(rc, "");
    }
    if (!stmt) {
        // Only blanks or comments: nothing to read.
        return SqlQuery();
    }
    // The first step happens here, so a new query already stands on its first row, or is at its
    // end for an empty result.
    const int step = sqlite3_step(stmt);
    if (step == SQLITE_ROW || step == SQLITE_DONE) {
        return SqlQuery(db_, stmt, step == SQLITE_DONE, true);
    }
    // After a failed step, finalize returns that step's error code. The statement is not leaked.
    const int code = sqlite3_finalize(stmt);
    throw SqlError(code, errorText(db_));
}

int SqlDatabase::runScalar(const std::string& sql) {
    // The returned query owns its statement and finalizes it when this function returns.
    SqlQuery query = runQuery(sql);
    if (query.atEnd() || query.columnCount() < 1) {
        throw SqlError(kSqlWrapperError, "Invalid scalar query");
    }
    // A NULL value gives a null pointer, which parses as 0. For example, "select count(*) from t"
    // with 42 rows returns 42.
    return parseLeadingInt(query.textAt(0));
}

SqlTable SqlDatabase::fetchTable(const std::string& sql) {
    checkOpen();
    char** results = nullptr;
    int rows = 0;
    int columns = 0;
    char* error = nullptr;
    const int rc = sqlite3_get_table(db_, sql.c_str(), &results, &rows, &columns, &error);
    if (rc != SQLITE_OK) {
        // The array is freed on failure too, so nothing allocated before the error leaks.
        sqlite3_free_table(results);
        throwWithSqliteText(rc, error);
    }
    return SqlTable(results, rows, columns);
}

SqlStatement SqlDatabase::compileStatement(const std::string& sql) {
    checkOpen();
    sqlite3_stmt* stmt = nullptr;
    // For blank text, SQLite returns OK with no statement. The resulting SqlStatement then throws
    // "Null Virtual Machine pointer" on use.
    const int rc = sqlite3_prepare_v2(db_, sql.c_str(), -1, &stmt, nullptr);
    if (rc != SQLITE_OK) {
        throw SqlError(rc, errorText(db_));
    }
    return SqlStatement(db_, stmt);
}

bool SqlDatabase::hasTable(std::string_view name) {
    // Bound rather than formatted into the text, so any name is safe and none is too long.
    SqlStatement statement =
        compileStatement("select count(*) from sqlite_master where type='table' and name=?");
    // SQLite parameters count from 1.
    statement.bindText(1, name);
    // The query borrows the statement. It is declared after it, so it is destroyed first, while
    // the statement is still valid.
    SqlQuery query = statement.runQuery();
    // count(*) always gives one row, so a value above 0 means a table with that exact name exists.
    return !query.atEnd() && query.intField(0) > 0;
}

int SqlDatabase::lastInsertRowId() const {
    checkOpen();
    return static_cast<int>(sqlite3_last_insert_rowid(db_));
}

} // namespace quillet
