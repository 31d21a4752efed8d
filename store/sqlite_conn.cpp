// The application's database connection over SqlDatabase.
#include "store/sqlite_conn.h"

#include <cstring>
#include <sqlite3.h>

namespace quillet {

namespace {

// Only A to Z change. Bytes 0x80 and above pass through, so UTF-8 sequences compare byte for byte
// and only ASCII letters ignore case.
unsigned char foldAscii(unsigned char c) {
    return c >= 'A' && c <= 'Z' ? c + ('a' - 'A') : c;
}

// Whether the folded needle occurs in the haystack (ASCII letters folded to lower case).
bool containsFolded(const unsigned char* hay, std::size_t hayLen, const std::string& needle) {
    const std::size_t n = needle.size();
    if (n == 0) {
        return true;
    }
    if (n > hayLen) {
        return false;
    }
    const auto first = static_cast<unsigned char>(needle[0]);
    const bool letter = first >= 'a' && first <= 'z';
    const unsigned char upper = letter ? first - ('a' - 'A') : first;
    // One past the last position where a match could still start. With hayLen 5 and n 2, the
    // starts are 0 to 3.
    const unsigned char* end = hay + hayLen - n + 1;
    for (const unsigned char* p = hay; p < end;) {
        // Jump to the next byte that could start a match.
        const auto* lo = static_cast<const unsigned char*>(std::memchr(p, first, end - p));
        if (letter) {
            // The upper-case form is searched only up to the lower-case hit, so whichever comes
            // first is the one tried.
            const auto* up =
                static_cast<const unsigned char*>(std::memchr(p, upper, (lo ? lo : end) - p));
            if (up) {
                lo = up;
            }
        }
        if (!lo) {
            return false;
        }
        // Byte 0 already matched through memchr. Hay bytes are folded, while the needle arrives
        // already folded.
        std::size_t k = 1;
        while (k < n && foldAscii(lo[k]) == static_cast<unsigned char>(needle[k])) {
            ++k;
        }
        if (k == n) {
            return true;
        }
        // The search restarts one byte past the candidate, so overlapping matches such as "aab" in
        // "aaab" are found.
        p = lo + 1;
    }
    return false;
}

// Used as contains(text, keyword). A NULL text gives 0, and an empty keyword matches any non-NULL
// text.
void containsFunction(sqlite3_context* ctx, int, sqlite3_value** argv) {
    const auto* hay = sqlite3_value_text(argv[0]);
    if (!hay) {
        sqlite3_result_int(ctx, 0);
        return;
    }
    // The keyword is the same for every row of a statement: fold it once.
    auto* needle = static_cast<std::string*>(sqlite3_get_auxdata(ctx, 1));
    if (!needle) {
        const auto* raw = reinterpret_cast<const char*>(sqlite3_value_text(argv[1]));
        // A NULL keyword is treated as empty, so every non-NULL text matches.
        auto* folded = new std::string(raw ? raw : "");
        for (char& c : *folded) {
            c = static_cast<char>(foldAscii(static_cast<unsigned char>(c)));
        }
        sqlite3_set_auxdata(ctx, 1, folded, [](void* p) { delete static_cast<std::string*>(p); });
        // The pointer is read back because sqlite3_set_auxdata may run the deleter immediately
        // instead of keeping the value.
        needle = static_cast<std::string*>(sqlite3_get_auxdata(ctx, 1));
        if (!needle) {
            // SQLite could not keep it (out of memory): it has already been freed.
            sqlite3_result_error_nomem(ctx);
            return;
        }
    }
    // The length is read after sqlite3_value_text, so it counts the UTF-8 bytes that pointer
    // refers to.
    const auto hayLen = static_cast<std::size_t>(sqlite3_value_bytes(argv[0]));
    sqlite3_result_int(ctx, containsFolded(hay, hayLen, *needle) ? 1 : 0);
}

} // namespace

SQLiteConn::SQLiteConn(std::unique_ptr<SqlDatabase> db) : db_(std::move(db)) {
    // The function is registered on this connection only, taking two arguments as UTF-8 text.
    sqlite3_create_function_v2(db_->nativeHandle(), "contains", 2,
                               SQLITE_UTF8 | SQLITE_DETERMINISTIC, nullptr, containsFunction,
                               nullptr, nullptr, nullptr);
}

SQLiteConn::~SQLiteConn() = default;

std::unique_ptr<SQLiteConn> SQLiteConn::open(const std::string& pathUtf8) {
    auto db = std::make_unique<SqlDatabase>();
    try {
        // Any open failure is turned into a null result. The SqlDatabase is then destroyed,
        // closing whatever was opened.
        db->open(pathUtf8);
    } catch (const SqlError&) {
        return nullptr;
    }
    return std::unique_ptr<SQLiteConn>(new SQLiteConn(std::move(db)));
}

std::unique_ptr<SQLiteConn> SQLiteConn::openReadOnly(const std::string& pathUtf8) {
    auto db = std::make_unique<SqlDatabase>();
    try {
        db->openReadOnly(pathUtf8);
    } catch (const SqlError&) {
        return nullptr;
    }
    return std::unique_ptr<SQLiteConn>(new SQLiteConn(std::move(db)));
}

int SQLiteConn::runStatement(const std::string& sqlUtf8) noexcept {
    try {
        // Failures return 0, the same as a statement that changed no rows.
        return db_->runStatement(sqlUtf8);
    } catch (const SqlError&) {
        return 0;
    }
}

SqlQuery SQLiteConn::runQuery(const std::string& sqlUtf8) noexcept {
    try {
        return db_->runQuery(sqlUtf8);
    } catch (const SqlError&) {
        // A failed query comes back as an empty query that reports atEnd.
        return SqlQuery();
    }
}

int SQLiteConn::runScalar(const std::string& sqlUtf8) noexcept {
    try {
        return db_->runScalar(sqlUtf8);
    } catch (const SqlError&) {
        // Failures return -1, so a real result of -1 cannot be told apart from an error.
        return -1;
    }
}

SqlTable SQLiteConn::fetchTable(const std::string& sqlUtf8) {
    // Unlike the methods above, this one and compileStatement let SqlError reach the caller.
    return db_->fetchTable(sqlUtf8);
}

SqlStatement SQLiteConn::compileStatement(const std::string& sqlUtf8) {
    return db_->compileStatement(sqlUtf8);
}

void SQLiteConn::beginTransaction() {
    db_->runStatement("begin transaction;");
}
void SQLiteConn::commitTransaction() {
    db_->runStatement("commit transaction;");
}
void SQLiteConn::rollbackTransaction() {
    db_->runStatement("rollback transaction;");
}

bool SQLiteConn::hasTable(std::string_view name) {
    try {
        return db_->hasTable(name);
    } catch (const SqlError&) {
        return false;
    }
}

SqlTransaction::SqlTransaction(SQLiteConn& conn) : conn_(conn) {
    // If begin throws, construction fails and the destructor never runs, so no rollback is
    // attempted.
    conn_.beginTransaction();
}

SqlTransaction::~SqlTransaction() {
    // A rollback happens unless commit has cleared open_, which covers early returns and
    // exceptions.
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
    // open_ is cleared only after commit succeeds. A failed commit therefore leaves the rollback
    // to the destructor.
    open_ = false;
}

// Wraps the text in single quotes and doubles each one inside it, e.g. it's becomes 'it''s'.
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
        // Escapes the LIKE wildcards and the backslash itself, e.g. 50%_off becomes %50\%\_off%.
        // The backslashes act as escapes only where the LIKE names '\' as its ESCAPE character.
        if (c == '%' || c == '_' || c == '\\') {
            pattern += '\\';
        }
        pattern += c;
    }
    pattern += '%';
    return pattern;
}

} // namespace quillet
