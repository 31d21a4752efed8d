// The throwing SQLite layer: error texts, cursors, tables, statements, ownership.
#include "store/sql.h"

#include "support/temp_dir.h"

#include <functional>
#include <gtest/gtest.h>
#include <sqlite3.h>

namespace quillet {
namespace {

// Known SQLite result codes and the layer's own code 1000 print by name, and every other code
// prints as UNKNOWN_ERROR, 26 among them. The form is always NAME[code]: detail, so an empty
// detail leaves a trailing ": ".
TEST(SqlErrorText, NamesCodesAndFormatsDetail) {
    struct Case {
        int code;
        const char* detail;
        const char* message;
    };
    const Case cases[] = {
        {1000, "Invalid scalar query", "SQLWRAP_ERROR[1000]: Invalid scalar query"},
        {26, "", "UNKNOWN_ERROR[26]: "},
        {0, "", "SQLITE_OK[0]: "},
        {5, "database is locked", "SQLITE_BUSY[5]: database is locked"},
        {25, "x", "SQLITE_RANGE[25]: x"},
        {100, "", "SQLITE_ROW[100]: "},
        {101, "", "SQLITE_DONE[101]: "},
        {99, "", "UNKNOWN_ERROR[99]: "},
        {102, "", "UNKNOWN_ERROR[102]: "},
        {1001, "", "UNKNOWN_ERROR[1001]: "},
        {-1, "", "UNKNOWN_ERROR[-1]: "},
    };
    for (const Case& c : cases) {
        const SqlError e(c.code, c.detail);
        EXPECT_EQ(e.code(), c.code);
        EXPECT_STREQ(e.what(), c.message);
    }
}

// Leading spaces and one sign are accepted, and reading stops at the first non-digit. Values past
// the int range clamp to INT_MAX or INT_MIN, and a null pointer reads as 0.
TEST(ParseLeadingInt, ReadsLikeAtoiWithoutOverflow) {
    struct Case {
        const char* text;
        int value;
    };
    const Case cases[] = {
        {"42", 42},
        {"  -7x", -7},
        {"+3", 3},
        {"abc", 0},
        {"", 0},
        {"12.9", 12},
        {"99999999999", 2147483647},
        {nullptr, 0},
        {"-99999999999", -2147483647 - 1},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(parseLeadingInt(c.text), c.value) << (c.text ? c.text : "(null)");
    }
}

// Every test gets a fresh in-memory database holding table t, so row ids start again at 1.
class SqlDatabaseTest : public ::testing::Test {
protected:
    void SetUp() override {
        db.open(":memory:");
        db.runStatement("create table t (id integer primary key, name text, n integer, d real);");
    }
    SqlDatabase db;
};

TEST_F(SqlDatabaseTest, ClosedDatabaseRefusesWork) {
    SqlDatabase closed;
    // The busy wait is reported even before any connection is open.
    EXPECT_EQ(closed.busyWait(), 60000);
    try {
        closed.runStatement("select 1");
        FAIL() << "expected an error";
    } catch (const SqlError& e) {
        EXPECT_STREQ(e.what(), "SQLWRAP_ERROR[1000]: Database not open");
    }
    EXPECT_THROW(closed.runQuery("select 1"), SqlError);
    EXPECT_THROW(closed.lastInsertRowId(), SqlError);
}

// runStatement returns the number of rows changed. After the failure the same connection still
// inserts, and the first id is 1.
TEST_F(SqlDatabaseTest, StatementFailureCarriesSqliteTextAndLeavesConnectionUsable) {
    try {
        db.runStatement("alter table t add column name text;");
        FAIL() << "expected an error";
    } catch (const SqlError& e) {
        EXPECT_EQ(e.code(), SQLITE_ERROR);
        EXPECT_STREQ(e.what(), "SQLITE_ERROR[1]: duplicate column name: name");
    }
    EXPECT_EQ(db.runStatement("insert into t (name) values ('a');"), 1);
    EXPECT_EQ(db.lastInsertRowId(), 1);
}

// A statement that fails to compile throws with SQLITE_ERROR but carries no SQLite text.
TEST_F(SqlDatabaseTest, CompileFailureThrowsWithEmptyDetail) {
    try {
        db.runQuery("selec nothing");
        FAIL() << "expected an error";
    } catch (const SqlError& e) {
        EXPECT_STREQ(e.what(), "SQLITE_ERROR[1]: ");
    }
}

// The query already stands on its first row when runQuery returns. columnName counts from 0. A
// NULL field gives the fallback in every accessor, and textAt gives nullptr.
TEST_F(SqlDatabaseTest, QueryWalksRowsAndReadsNullAsFallback) {
    db.runStatement("insert into t (name, n, d) values ('x', 5, 2.5), (NULL, NULL, NULL);");
    SqlQuery q = db.runQuery("select id, name, n, d from t order by id");
    ASSERT_FALSE(q.atEnd());
    EXPECT_EQ(q.columnCount(), 4);
    EXPECT_STREQ(q.columnName(1), "name");
    EXPECT_EQ(q.textField("name", "dflt"), "x");
    EXPECT_EQ(q.intField("n", -1), 5);
    EXPECT_DOUBLE_EQ(q.doubleField("d", 0), 2.5);
    q.advance();
    ASSERT_FALSE(q.atEnd());
    EXPECT_TRUE(q.isNull("name"));
    EXPECT_EQ(q.textField("name", "dflt"), "dflt");
    EXPECT_EQ(q.textFieldWide("name", u"w"), u"w");
    EXPECT_EQ(q.intField("n", -1), -1);
    EXPECT_DOUBLE_EQ(q.doubleField(3, 7.5), 7.5);
    EXPECT_EQ(q.textAt(1), nullptr);
    q.advance();
    EXPECT_TRUE(q.atEnd());
}

TEST_F(SqlDatabaseTest, FieldLookupErrors) {
    db.runStatement("insert into t (name) values ('x');");
    // Two columns: "name" at 0 and the alias "Name" at 1. Index 2 is one past the end.
    SqlQuery q = db.runQuery("select name, name as Name from t");
    struct Case {
        std::function<void()> read;
        const char* message;
    };
    // The lambdas capture q by reference, so each case reads the same live query. A default-built
    // SqlQuery has no statement, so advancing it or reading from it throws.
    const Case cases[] = {
        {[&] { q.intField(2); }, "SQLWRAP_ERROR[1000]: Invalid field index requested"},
        {[&] { q.intField(-1); }, "SQLWRAP_ERROR[1000]: Invalid field index requested"},
        {[&] { q.textField("NAME"); }, "SQLWRAP_ERROR[1000]: Invalid field name requested"},
        {[&] { SqlQuery().advance(); }, "SQLWRAP_ERROR[1000]: Null Virtual Machine pointer"},
        {[&] { SqlQuery().textField("name"); },
         "SQLWRAP_ERROR[1000]: Null Virtual Machine pointer"},
    };
    for (const Case& c : cases) {
        try {
            c.read();
            ADD_FAILURE() << "expected " << c.message;
        } catch (const SqlError& e) {
            EXPECT_STREQ(e.what(), c.message);
        }
    }
    EXPECT_EQ(q.columnIndex("Name"), 1); // exact, case-sensitive
}

// runScalar reads the first cell of the first row as an int, the way parseLeadingInt reads text: '
// 12abc' gives 12 and 'none' gives 0. No row at all is an error, not 0.
TEST_F(SqlDatabaseTest, ScalarReadsFirstCellAndRefusesEmptyResult) {
    db.runStatement("insert into t (name, n) values (' 12abc', 3);");
    EXPECT_EQ(db.runScalar("select count(*) from t"), 1);
    EXPECT_EQ(db.runScalar("select name from t"), 12);
    EXPECT_EQ(db.runScalar("select 'none'"), 0);
    try {
        db.runScalar("select n from t where id = 99");
        FAIL() << "expected an error";
    } catch (const SqlError& e) {
        EXPECT_STREQ(e.what(), "SQLWRAP_ERROR[1000]: Invalid scalar query");
    }
}

TEST_F(SqlDatabaseTest, TextRoundTripsThroughUtf8Storage) {
    // Bound as parameters, quotes, backslashes and percent signs need no escaping. The empty
    // string must come back empty rather than as the "NULL" fallback.
    const std::string texts[] = {
        "it's a 'quote'",
        "\"double\" \\back% under_",
        "\xE5\xAE\xA2\xE6\x9C\x8D\xE9\x97\xAE\xE9\xA2\x98", // 客服问题
        "emoji \xF0\x9F\x98\x80",
        std::string(10000, 'z'),
        "",
    };
    SqlStatement insert = db.compileStatement("insert into t (name) values (?)");
    for (const std::string& text : texts) {
        insert.bindText(1, text);
        EXPECT_EQ(insert.runStatement(), 1);
    }
    SqlQuery q = db.runQuery("select name from t order by id");
    for (const std::string& text : texts) {
        ASSERT_FALSE(q.atEnd());
        EXPECT_EQ(q.textField("name", "NULL"), text);
        q.advance();
    }
    EXPECT_TRUE(q.atEnd());
    // Ids follow insert order, so id 3 is the third text and id 4 the emoji one.
    SqlQuery chinese = db.runQuery("select name from t where id = 3");
    EXPECT_EQ(chinese.textFieldWide("name"), u"\u5BA2\u670D\u95EE\u9898");
    EXPECT_EQ(chinese.textFieldAnsi("name"), "\xBF\xCD\xB7\xFE\xCE\xCA\xCC\xE2");
    SqlQuery emoji = db.runQuery("select name from t where id = 4");
    bool lossless = true;
    // textFieldAnsi puts '?' for a character its code page lacks and clears the flag passed in.
    EXPECT_EQ(emoji.textFieldAnsi("name", "", &lossless), "emoji ?");
    EXPECT_FALSE(lossless);
}

TEST_F(SqlDatabaseTest, MovingTransfersOwnership) {
    db.runStatement("insert into t (name) values ('a'), ('b');");
    SqlQuery first = db.runQuery("select name from t order by id");
    SqlQuery second(std::move(first));
    // A moved-from query reads as at its end and throws when advanced.
    EXPECT_TRUE(first.atEnd());
    EXPECT_THROW(first.advance(), SqlError);
    EXPECT_EQ(second.textField("name"), "a");

    SqlQuery third = db.runQuery("select 1");
    // Move assignment takes over second's statement, still standing on row "a".
    third = std::move(second); // releases what third held
    EXPECT_EQ(third.textField("name"), "a");
    third.advance();
    EXPECT_EQ(third.textField("name"), "b");
    third.finish();
    EXPECT_TRUE(third.atEnd());
    third.finish(); // finishing twice is harmless
}

TEST_F(SqlDatabaseTest, TableHoldsWholeResult) {
    db.runStatement("insert into t (name, n, d) values ('x', 7, 1.5), (NULL, NULL, NULL);");
    // Every row is fetched at once. Row 0 is selected first, and the cell accessors read the
    // selected row.
    SqlTable table = db.fetchTable("select name, n, d from t order by id");
    EXPECT_EQ(table.rowCount(), 2);
    EXPECT_EQ(table.columnCount(), 3);
    EXPECT_STREQ(table.columnName(1), "n");
    EXPECT_EQ(table.textCell("name"), "x");
    EXPECT_EQ(table.intCell("n", -1), 7);
    EXPECT_DOUBLE_EQ(table.doubleCell(2, 0), 1.5);
    table.selectRow(1);
    EXPECT_TRUE(table.isNullCell("name"));
    EXPECT_EQ(table.intCell("n", -1), -1);
    EXPECT_EQ(table.textCell(0, "none"), "none");
    // Only rows 0 and 1 exist.
    EXPECT_THROW(table.selectRow(2), SqlError);
    EXPECT_THROW(table.cell("missing"), SqlError);
    SqlTable moved = std::move(table);
    EXPECT_EQ(moved.rowCount(), 2);
    // A moved-from table has no results left, so even rowCount throws.
    try {
        table.rowCount();
        FAIL() << "expected an error";
    } catch (const SqlError& e) {
        EXPECT_STREQ(e.what(), "SQLWRAP_ERROR[1000]: Null Results pointer");
    }
    EXPECT_THROW(db.fetchTable("select nothing from nowhere"), SqlError);
}

TEST_F(SqlDatabaseTest, StatementBindsAndRunsRepeatedly) {
    SqlStatement insert = db.compileStatement("insert into t (name, n, d) values (?, ?, ?)");
    for (int i = 0; i < 3; ++i) {
        insert.bindText(1, "row" + std::to_string(i));
        insert.bindInt(2, i);
        insert.bindDouble(3, i / 2.0);
        // The same compiled statement runs once per loop with new bindings, and each run inserts
        // one row.
        EXPECT_EQ(insert.runStatement(), 1);
    }
    insert.bindNull(1);
    insert.bindNull(2);
    insert.bindNull(3);
    EXPECT_EQ(insert.runStatement(), 1);
    try {
        // The statement has three parameters, so index 4 fails with SQLite's range code and the
        // layer's own detail.
        insert.bindInt(4, 1);
        FAIL() << "expected an error";
    } catch (const SqlError& e) {
        EXPECT_STREQ(e.what(), "SQLITE_RANGE[25]: Error binding int param");
    }
    SqlStatement select = db.compileStatement("select count(*) as c from t where n >= ?");
    select.bindInt(1, 1);
    {
        SqlQuery q = select.runQuery();
        EXPECT_EQ(q.intField("c"), 2);
    }
    select.rewind();
    select.bindInt(1, 0);
    // Rows with n >= 0 are i = 0, 1 and 2; the all-NULL row is not counted.
    EXPECT_EQ(select.runQuery().intField("c"), 3);
    EXPECT_THROW(db.compileStatement("insert into nowhere values (1)"), SqlError);

    SqlStatement failing = db.compileStatement("insert into t (id) values (1)");
    EXPECT_THROW(failing.runStatement(), SqlError); // id 1 exists
    // The failed insert adds nothing: three loop rows plus the NULL row make 4.
    EXPECT_EQ(db.runScalar("select count(*) from t"), 4);
}

TEST_F(SqlDatabaseTest, HasTableTakesAnyName) {
    EXPECT_TRUE(db.hasTable("t"));
    EXPECT_FALSE(db.hasTable("T_Corvel_Knowledge_Info"));
    // A name containing quotes, or one 300 characters long, gives false rather than an error.
    EXPECT_FALSE(db.hasTable("x' or '1'='1"));
    EXPECT_FALSE(db.hasTable(std::string(300, 'n')));
}

TEST(SqlDatabaseFile, OpensCreatesAndReportsUnopenablePath) {
    test::TempDir dir;
    const std::string path = dir.file("\xE5\xAE\xA2\xE6\x9C\x8D.db"); // a Chinese file name
    {
        SqlDatabase db;
        db.open(path);
        db.runStatement("create table a (x);");
        db.runStatement("insert into a values (1);");
    }
    SqlDatabase again;
    again.open(path);
    EXPECT_EQ(again.runScalar("select x from a"), 1);
    SqlDatabase bad;
    // The directory does not exist, so opening fails and the database stays closed.
    EXPECT_THROW(bad.open(dir.file("no-such-dir/x.db")), SqlError);
    EXPECT_FALSE(bad.isOpen());
}

} // namespace
} // namespace quillet
