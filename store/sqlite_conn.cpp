// The application's database connection over SqlDatabase.
#include "store/sqlite_conn.h"

namespace quillet {

SQLiteConn::SQLiteConn(std::unique_ptr<SqlDatabase> db) : db_(std::move(db)) {}

SQLiteConn::~SQLiteConn() = default;

std::unique_ptr<SQLiteConn> SQLiteConn::open(const std::string& pathUtf8) {
    auto db = std::make_unique<SqlDatabase>();
    try {
        db->open(pathUtf8);
    } catch (const SqlError&) {
        return nullptr;
    }
    return std::unique_ptr<SQLiteConn>(new SQLiteConn(std::move(db)));
}

int SQLiteConn::runStatement(const std::string& sqlUtf8) noexcept {
    try {
        return db_->runStatement(sqlUtf8);
    } catch (const SqlError&) {
        return 0;
    }
}

SqlQuery SQLiteConn::runQuery(const std::string& sqlUtf8) noexcept {
    try {
        return db_->runQuery(sqlUtf8);
    } catch (const SqlError&) {
        return SqlQuery();
    }
}

int SQLiteConn::runScalar(const std::string& sqlUtf8) noexcept {
    try {
        return db_->runScalar(sqlUtf8);
    } catch (const SqlError&) {
        return -1;
    }
}

SqlTable SQLiteConn::fetchTable(const std::string& sqlUtf8) { return db_->fetchTable(sqlUtf8); }

SqlStatement SQLiteConn::compileStatement(const std::string& sqlUtf8) {
    return db_->compileStatement(sqlUtf8);
}

void SQLiteConn::beginTransaction() { db_->runStatement("begin transaction;"); }
void SQLiteConn::commitTransaction() { db_->runStatement("commit transaction;"); }
void SQLiteConn::rollbackTransaction() { db_->runStatement("rollback transaction;"); }

bool SQLiteConn::hasTable(std::string_view name) {
    try {
        return db_->hasTable(name);
    } catch (const SqlError&) {
        return false;
    }
}

SqlTransaction::SqlTransaction(SQLiteConn& conn) : conn_(conn) { conn_.beginTransaction(); }

SqlTransaction::~SqlTransaction() {
    if (open_) {
        try {
            conn_.rollbackTransaction();
        } catch (const SqlError&) {
            // SQLite may already have rolled back on its own (a full disk, for instance).
        }
    }
}

void SqlTransaction::commit() {
    conn_.commitTransaction();
    open_ = false;
}

std::string sqlQuote(std::string_view utf8) {
    std::string out;
    out.reserve(utf8.size() + 2);
    out += '\'';
    for (const char c : utf8) {
        out += c;
        if (c == '\'') {
            out += '\'';
        }
    }
    out += '\'';
    return out;
}

std::string likeContains(std::string_view utf8) {
    std::string pattern = "%";
    for (const char c : utf8) {
        if (c == '%' || c == '_' || c == '\\') {
            pattern += '\\';
        }
        pattern += c;
    }
    pattern += '%';
    return pattern;
}

} // namespace quillet
