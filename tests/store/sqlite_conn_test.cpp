// The application connection: failures as return values, transactions, safe SQL text.
#include "store/sqlite_conn.h"

#include "support/temp_dir.h"

#include <gtest/gtest.h>

namespace quillet {
namespace {

// Each test gets a fresh in-memory database holding the table k, so row ids start at 1 in every
// test.
class SQLiteConnTest : public ::testing::Test {
protected:
    void SetUp() override {
        conn = SQLiteConn::open(":memory:");
        ASSERT_TRUE(conn);
        conn->runStatement("create table k (id integer primary key, title text);");
    }
    // Counts rows through runScalar, which returns -1 on failure, so a broken count shows as -1
    // rather than 0.
    int count() { return conn->runScalar("select count(*) from k"); }
    std::unique_ptr<SQLiteConn> conn;
};

TEST_F(SQLiteConnTest, FailuresBecomeReturnValues) {
    // runStatement reports 1 on success and 0 on any failure. The next statement fails because k
    // already has a title column, and the one after it fails because the table does not exist.
    EXPECT_EQ(conn->runStatement("insert into k (title) values ('a');"), 1);
    EXPECT_EQ(conn->runStatement("Alter TABLE k add title text;"), 0);
    EXPECT_EQ(conn->runStatement("insert into nowhere values (1);"), 0);
    // A query that does not compile gives an empty result rather than an exception.
    SqlQuery bad = conn->runQuery("select title frm k");
    EXPECT_TRUE(bad.atEnd());
    EXPECT_EQ(conn->runScalar("select nothing"), -1);
    // Only row 1 exists here, so a query that finds no row yields -1, the same as an invalid one.
    EXPECT_EQ(conn->runScalar("select title from k where id = 2"), -1);
    // The connection is still fine after all that.
    EXPECT_EQ(conn->runStatement("insert into k (title) values ('b');"), 1);
    EXPECT_EQ(count(), 2);
    // The failed statements used up no row ids, so 'b' gets id 2.
    EXPECT_EQ(conn->lastInsertRowId(), 2);
    SqlQuery q = conn->runQuery("select last_insert_rowid() ");
    // The column is looked up by its expression text, and the trailing space in the SQL does not
    // become part of that name.
    EXPECT_EQ(q.intField("last_insert_rowid()"), 2);
    EXPECT_TRUE(conn->hasTable("k"));
    EXPECT_FALSE(conn->hasTable("missing"));
    // Unlike the run* calls, fetchTable and compileStatement throw SqlError on failure.
    EXPECT_THROW(conn->fetchTable("select * from missing"), SqlError);
    EXPECT_THROW(conn->compileStatement("select * from missing"), SqlError);
}

TEST_F(SQLiteConnTest, UnopenablePathGivesNoConnection) {
    test::TempDir dir;
    // The file's directory does not exist, so open fails and returns null.
    EXPECT_EQ(SQLiteConn::open(dir.file("missing-dir/quillet.db")), nullptr);
}

TEST_F(SQLiteConnTest, TransactionCommitsOrRollsBack) {
    conn->beginTransaction();
    conn->runStatement("insert into k (title) values ('kept');");
    conn->commitTransaction();
    conn->beginTransaction();
    conn->runStatement("insert into k (title) values ('dropped');");
    conn->rollbackTransaction();
    EXPECT_EQ(count(), 1);
    // Committing with no open transaction throws.
    EXPECT_THROW(conn->commitTransaction(), SqlError); // none open
}

TEST_F(SQLiteConnTest, TransactionGuardRollsBackUnlessCommitted) {
    {
        // The guard keeps its work only when commit is called before it leaves scope.
        SqlTransaction tx(*conn);
        conn->runStatement("insert into k (title) values ('committed');");
        tx.commit();
    }
    try {
        // Leaving the scope by an exception makes the guard roll back the 'half' row.
        SqlTransaction tx(*conn);
        conn->runStatement("insert into k (title) values ('half');");
        throw std::runtime_error("failure half way");
    } catch (const std::runtime_error&) {
    }
    {
        // Leaving the scope normally without commit also rolls back.
        SqlTransaction tx(*conn);
        conn->runStatement("insert into k (title) values ('abandoned');");
    }
    EXPECT_EQ(count(), 1);
    // No transaction is left open behind the guard.
    EXPECT_NO_THROW(conn->beginTransaction());
    // Closes the transaction opened just above, so the fixture ends with none open.
    conn->rollbackTransaction();
}

TEST_F(SQLiteConnTest, QuotedTextIsStoredIntact) {
    const std::string texts[] = {
        "O'Brien's", "''", "'; drop table k; --", "\"dq\" \\ % _", "\xE4\xBD\xA0\xE5\xA5\xBD'",
    };
    for (const std::string& text : texts) {
        // sqlQuote must double embedded quotes so that each text, including one shaped like a
        // statement of its own, stays a single literal.
        EXPECT_EQ(conn->runStatement("insert into k (title) values (" + sqlQuote(text) + ");"), 1);
        // Matching by equality on the same quoted text proves the stored value is exactly the
        // original.
        SqlQuery q = conn->runQuery("select title from k where title = " + sqlQuote(text));
        ASSERT_FALSE(q.atEnd()) << text;
        EXPECT_EQ(q.textField("title"), text);
    }
    // The table still exists after the text that looks like a drop statement.
    EXPECT_TRUE(conn->hasTable("k"));
}

TEST_F(SQLiteConnTest, LikePatternMatchesLiterally) {
    for (const char* title :
         {"100% sure", "100 percent", "a_b", "axb", "back\\slash", "backslash"}) {
        conn->runStatement(std::string("insert into k (title) values (") + sqlQuote(title) + ");");
    }
    struct Case {
        const char* keyword;
        int matches;
    };
    // These counts hold only if likeContains escapes %, _ and the backslash and wraps the keyword
    // for a contains match under escape '\\'. So "b" matches a_b, axb and both backslash titles, 4
    // in all. "_" matches a_b but not axb, and the empty keyword matches all six.
    const Case cases[] = {{"%", 1}, {"0%", 1}, {"_", 1}, {"a_b", 1}, {"\\", 1}, {"b", 4}, {"", 6}};
    for (const Case& c : cases) {
        const std::string sql = "select count(*) from k where title like " +
                                sqlQuote(likeContains(c.keyword)) + " escape '\\'";
        EXPECT_EQ(conn->runScalar(sql), c.matches) << c.keyword;
    }
}

} // namespace
} // namespace quillet
