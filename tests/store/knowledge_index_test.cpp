// The keyword search through its in-memory index: same answers as a scan of every row, and
// never stale when the database changes under it.
#include "spreadsheet_fixtures.h"
#include "store/knowledge_import.h"
#include "support/store_fixture.h"

#include <algorithm>
#include <random>

namespace quillet {
namespace {

using test::StoreTest;

// What the search must answer, computed the slow way: every row, every field, byte by byte,
// ASCII letters in either case; then most used first, never used last, ties by id.
std::vector<int> referenceSearch(SQLiteConn& conn, const std::string& keyword) {
    // Lowercases only the ASCII letters A to Z by adding 32 ('B' 66 becomes 'b' 98), so "BangZhu"
    // folds to "bangzhu" while every byte of 0x80 and up, as in UTF-8 Chinese text or stray bytes,
    // stays as it is and is compared byte by byte.
    auto fold = [](std::string s) {
        for (char& c : s) {
            c = (c >= 'A' && c <= 'Z') ? static_cast<char>(c + 32) : c;
        }
        return s;
    };
    // The keyword is folded once; an empty keyword is found at position 0 of any string, so it
    // matches every row with at least one non-NULL searched field.
    const std::string k = fold(keyword);
    // Only clicks take part in the sort; the id order of equal counts comes from the query's order
    // and the stable sort.
    struct Hit {
        long long clicks;
        int id;
    };
    std::vector<Hit> hits;
    // Sorting by KnowledgeId here is what makes ties come out lowest id first after the stable
    // sort below.
    SqlQuery q = conn.runQuery("select KnowledgeId, ShortPyInfo, Title, QuestionPyInfo, Content, "
                               "ClickNum from T_Corvel_Knowledge_Info order by KnowledgeId");
    while (!q.atEnd()) {
        bool match = false;
        // Columns 1 to 4 are ShortPyInfo, Title, QuestionPyInfo and Content; the loop stops at the
        // first field that matches, and ClickNum is never searched.
        for (int f = 1; f <= 4 && !match; ++f) {
            // A null pointer here is a NULL field, which never matches, not even the empty
            // keyword; so the row with four NULL fields never appears in any answer.
            const char* text = q.textAt(f);
            match = text && fold(q.textField(f)).find(k) != std::string::npos;
        }
        if (match) {
            // A ClickNum that cannot be read as a number counts as -1.
            hits.push_back({q.int64Field(5, -1), q.intField(0)});
        }
        q.advance();
    }
    // Most clicks first; stable, so equal counts keep ascending id, and negative counts such as -5
    // fall below zero and below -1.
    std::stable_sort(hits.begin(), hits.end(),
                     [](const Hit& a, const Hit& b) { return a.clicks > b.clicks; });
    std::vector<int> ids;
    for (const Hit& h : hits) {
        ids.push_back(h.id);
    }
    return ids;
}

// Each test starts a store and empties the knowledge table; the pinned ids in the first test rely
// on the first add then getting id 1.
class KnowledgeIndexTest : public StoreTest {
protected:
    void SetUp() override {
        start();
        exec("delete from T_Corvel_Knowledge_Info");
    }
    std::vector<int> search(const std::string& keyword) {
        std::vector<int> ids;
        // A return other than 1 is reported but the test goes on with whatever ids came back.
        EXPECT_EQ(store->searchKnowledgeIds(keyword, ids), 1);
        return ids;
    }
    std::vector<int> reference(const std::string& keyword) {
        // The reference reads through the store's own connection, so inside an open transaction it
        // sees the same uncommitted rows the search does.
        return referenceSearch(*store->connection(), keyword);
    }
    int add(const std::string& title, const std::string& content) {
        // Every item added by the tests goes into category 1.
        return store->addKnowledgeItemEx(title, content, 1, 0);
    }
    void expectSameAsReference(const std::vector<std::string>& keywords) {
        for (const std::string& k : keywords) {
            EXPECT_EQ(search(k), reference(k)) << "keyword [" << k << "]";
        }
    }
    // The file the store opens, used to open a second connection to the same database.
    std::string databasePath() const { return dir.path() + DataStore::kDatabaseFile; }
};

// Keywords chosen to break a naive search: mixed case, pinyin pieces that cross syllables
// ("angzhuzhon", "ngg" across zhong and guo), quotes and LIKE wildcards that must match literally,
// a lone byte from inside a UTF-8 character, whitespace, and words that match nothing.
const std::vector<std::string> kKeywords = {
    "",
    "a",
    "A",
    "zh",
    "ZH",
    "bz",
    "Bz",
    "bangzhu",
    "BangZhu",
    "bangzhuzhongxin",
    "angzhuzhon",
    "tuihuo",
    "huo",
    "uot",
    "zhongguo",
    "ngg",
    "帮",
    "帮助中心",
    "助中",
    "中心退",
    "退货流程",
    "'",
    "''",
    "%",
    "_",
    "100%",
    "a_b",
    "a%b",
    "Hello",
    "hELLO wOrld",
    "o w",
    "qq",
    "QQ群",
    "群",
    "custom",
    "CUSTOM py",
    "?",
    "\xF0\x9F\x98\x80",
    "emoji \xF0\x9F\x98\x80",
    "12345",
    "234",
    "1",
    "7",
    "\\",
    "no such thing",
    "xyzzy",
    "xyzzyxyzzy",
    "客服",
    "\xE5\xAE\xA2", // 客
    "\xAE",         // the middle of a character: not UTF-8, still matched byte by byte
    "\xE5\xE5",     // two lead bytes
    "ab\xE5",
    "  ",
    " ",
    "\t",
    "null",
    "blob",
    "z",
    "9",
    "ZHONG",
    "zhon",
};

TEST_F(KnowledgeIndexTest, AnswersLikeAScanOfEveryRow) {
    add("帮助中心", "退货流程");
    add("100% 正品", "qq");
    add("a_b", "qq 群");
    add("Hello World", "axb 100 percent");
    add("中国", "zhongguo 中国人");
    add("emoji \xF0\x9F\x98\x80 and 客服", "it's \"quoted\" O'Brien");
    add("GBK 乂 亍 镕", "back\\slash");
    add("", "");
    // Rows as other programs or statements leave them: NULL fields, pinyin that is not the
    // text's, numbers and blobs, bytes that are not UTF-8, odd click counts.
    exec("insert into T_Corvel_Knowledge_Info (KnowledgeId, Title, Content, QuestionPyInfo, "
         "ShortPyInfo, ClickNum) values (500, NULL, NULL, NULL, NULL, 3)");
    exec("insert into T_Corvel_Knowledge_Info (KnowledgeId, Title, Content, QuestionPyInfo, "
         "ShortPyInfo, ClickNum) values (501, 'Custom', NULL, 'CUSTOM Py', 'CP', 3)");
    exec("insert into T_Corvel_Knowledge_Info (KnowledgeId, Title, Content, QuestionPyInfo, "
         "ShortPyInfo, ClickNum) values (502, 12345, X'626C6F62', NULL, '', '7')");
    exec("insert into T_Corvel_Knowledge_Info (KnowledgeId, Title, Content, QuestionPyInfo, "
         "ShortPyInfo, ClickNum) values (503, X'E5E5AEA2', 'ab' || X'E5', 'x', NULL, -1)");
    exec("insert into T_Corvel_Knowledge_Info (KnowledgeId, Title, ClickNum) "
         "values (504, 'null clicks below', -5)");
    exec("insert into T_Corvel_Knowledge_Info (KnowledgeId, Title, Content, ClickNum) "
         "values (505, '帮助', 'pinyin missing', 0)");
    exec("insert into T_Corvel_Knowledge_Info (KnowledgeId, Title, QuestionPyInfo, ClickNum) "
         "values (506, '帮助', 'bangzhu', 0)"); // the title's own pinyin, written by hand
    // Item 2 gets one click; items 1 and 5 then get 3, the same as rows 500 and 501.
    store->recordClick(2);
    exec("update T_Corvel_Knowledge_Info set ClickNum = 3 where KnowledgeId in (1, 5)");
    expectSameAsReference(kKeywords);
    // A few answers pinned down, so the reference itself is checked too.
    EXPECT_EQ(search("bz"), (std::vector<int>{1}));
    // The percent sign is matched as a character: only item 2's title "100% 正品" has it.
    EXPECT_EQ(search("%"), (std::vector<int>{2}));
    // Found through 'Custom' and 'CUSTOM Py' after folding.
    EXPECT_EQ(search("custom"), (std::vector<int>{501}));
    EXPECT_EQ(search("\xE5\xAE\xA2"), (std::vector<int>{6, 503})); // -1 ties with NULL
    // Item 1 comes first with 3 clicks against 506's 0.
    EXPECT_EQ(search("bangzhu"), (std::vector<int>{1, 506}));      // 505 has no pinyin
    const std::vector<int> all = search("");
    // Eight added rows plus seven inserted ones make 15; the empty strings of item 8 still match,
    // while row 500 with only NULL fields does not.
    EXPECT_EQ(all.size(), 14u); // every row but the one with four NULL fields
    // Row 502's text '7' counts as 7 clicks and leads; then the three rows with 3 clicks in id
    // order (500 is left out).
    EXPECT_EQ(std::vector<int>(all.begin(), all.begin() + 4), (std::vector<int>{502, 1, 5, 501}));
    // Last come the negative counts, -1 before -5.
    EXPECT_EQ(std::vector<int>(all.end() - 2, all.end()), (std::vector<int>{503, 504}));
}

// Random Chinese and ASCII texts; keywords cut from the stored fields (pinyin from the middle of
// a syllable, across two characters, across title and content) and made up.
TEST_F(KnowledgeIndexTest, RandomTextsAndKeywordsAgreeWithTheScan) {
    // A fixed seed, so a failing keyword comes back on every run.
    std::mt19937 rng(12345);
    // Pieces include characters with more than one reading (长, 重, 行, 乐), a full-width comma, LIKE
    // wildcards, a quote and a four-byte emoji.
    const std::vector<std::string> pieces = {
        "帮", "助", "中",  "心", "退", "货", "流", "程", "国",
        "人", "长", "重",  "行", "乐", "亍", "乂", "，", "A",
        "b",  "Zh", "ong", " ",  "1",  "%",  "_",  "'",  "\xF0\x9F\x98\x80"};
    auto randomText = [&](int maxPieces) {
        std::string s;
        // n may be 0, so empty titles and contents are stored too.
        const int n = std::uniform_int_distribution<int>(0, maxPieces)(rng);
        for (int i = 0; i < n; ++i) {
            s += pieces[std::uniform_int_distribution<std::size_t>(0, pieces.size() - 1)(rng)];
        }
        return s;
    };
    {
        // All 300 adds and their 0 to 4 clicks go into one transaction; so few distinct counts
        // make many ties that must fall back to id order.
        SqlTransaction tx(*store->connection());
        for (int i = 0; i < 300; ++i) {
            const int id = add(randomText(6), randomText(20));
            const int clicks = std::uniform_int_distribution<int>(0, 4)(rng);
            for (int c = 0; c < clicks; ++c) {
                store->recordClick(id);
            }
        }
        tx.commit();
    }
    std::vector<std::string> keywords;
    SqlQuery q = store->connection()->runQuery(
        "select Title, Content, QuestionPyInfo, ShortPyInfo from T_Corvel_Knowledge_Info");
    // Four fields per row, flattened; the empty ones are skipped when keywords are cut.
    std::vector<std::string> fields;
    while (!q.atEnd()) {
        for (int f = 0; f < 4; ++f) {
            fields.push_back(q.textField(f));
        }
        q.advance();
    }
    for (int i = 0; i < 400; ++i) {
        const std::string& f =
            fields[std::uniform_int_distribution<std::size_t>(0, fields.size() - 1)(rng)];
        if (f.empty()) {
            continue;
        }
        // Any byte offset and 1 to 12 bytes; substr stops at the field's end when the length runs
        // past it.
        const std::size_t from = std::uniform_int_distribution<std::size_t>(0, f.size() - 1)(rng);
        const std::size_t length = std::uniform_int_distribution<std::size_t>(1, 12)(rng);
        keywords.push_back(f.substr(from, length)); // may cut a character in two
        // A piece cut from a stored field always finds at least its own row, even when it splits a
        // character, because matching is done on bytes.
        EXPECT_FALSE(search(keywords.back()).empty()) << keywords.back();
    }
    for (int i = 0; i < 100; ++i) {
        keywords.push_back(randomText(3));
    }
    expectSameAsReference(keywords);
}

TEST_F(KnowledgeIndexTest, ClicksReorderWithoutReadingEverythingAgain) {
    const int a = add("shared a", "x");
    const int b = add("shared b", "x");
    const int c = add("shared c", "x");
    EXPECT_EQ(search("shared"), (std::vector<int>{a, b, c}));
    // The count of full builds must not change below: clicks only reorder the index and do not
    // rebuild it from the table.
    const std::size_t builds = store->knowledgeIndexStats().fullBuilds;
    store->recordClick(c);
    EXPECT_EQ(search("shared"), (std::vector<int>{c, a, b}));
    store->recordClick(b);
    store->recordClick(b);
    EXPECT_EQ(search("shared"), (std::vector<int>{b, c, a}));
    store->recordClick(c);
    // b and c both have 2 clicks, and b, the lower id, stays first.
    EXPECT_EQ(search("shared"), (std::vector<int>{b, c, a})); // 2 and 2: the older id first
    // Folds to "shared c", which only c's title holds.
    EXPECT_EQ(search("shAred C"), (std::vector<int>{c}));
    EXPECT_EQ(store->knowledgeIndexStats().fullBuilds, builds);
}

TEST_F(KnowledgeIndexTest, EveryWriteOfTheStoreIsSeen) {
    const int a = add("帮助中心", "first answer");
    EXPECT_EQ(search("bzzx"), (std::vector<int>{a}));
    const std::size_t builds = store->knowledgeIndexStats().fullBuilds;

    const int b = add("退货", "second");
    EXPECT_EQ(search("tuihuo"), (std::vector<int>{b}));
    // After the update the old title's initials "bzzx" must no longer find item a.
    EXPECT_EQ(store->updateKnowledgeItem(a, 1, "换货", "changed", 0), 0);
    EXPECT_EQ(search("bzzx"), (std::vector<int>{}));
    EXPECT_EQ(search("huanhuo"), (std::vector<int>{a}));
    // Both "huanhuo" and "tuihuo" hold "huo"; with no clicks, a comes before b by id.
    EXPECT_EQ(search("huo"), (std::vector<int>{a, b}));
    // Category 7 is made by raw SQL; deleting it still leaves the item found under "seven".
    exec("insert into T_Corvel_Knowledge_Cate (CateId, Name) values (7, 'seven')");
    const int c = store->addKnowledgeItemEx("seven's item", "x", 7, 1);
    EXPECT_EQ(store->deleteKnowledgeCategory(7), 1);
    EXPECT_EQ(search("seven"), (std::vector<int>{c}));
    // Changing the display order changes nothing in the search.
    store->setKnowledgeOrder(c, 99);
    EXPECT_EQ(search("seven's"), (std::vector<int>{c}));
    // None of these writes through the store forced a full rebuild.
    EXPECT_EQ(store->knowledgeIndexStats().fullBuilds, builds);
    // A transaction sees its own rows and, rolled back, loses them again.
    {
        // Never committed, so the transaction is rolled back when tx goes out of scope.
        SqlTransaction tx(*store->connection());
        const int d = add("transient", "row");
        EXPECT_EQ(search("transient"), (std::vector<int>{d}));
        exec("update T_Corvel_Knowledge_Info set Title = 'gone', QuestionPyInfo = 'gone' where "
             "KnowledgeId = " +
             std::to_string(b));
        EXPECT_EQ(search("tuihuo"), (std::vector<int>{}));
    }
    EXPECT_EQ(search("transient"), (std::vector<int>{}));
    EXPECT_EQ(search("tuihuo"), (std::vector<int>{b}));
    // Only a, b and c remain indexed after the rollback.
    EXPECT_EQ(store->knowledgeIndexStats().items, 3u);
}

TEST_F(KnowledgeIndexTest, AnImportIsSeenAndACancelledOneIsNot) {
    const int a = add("first", "answer");
    EXPECT_EQ(search("answer"), (std::vector<int>{a}));
    StoreImportOwner owner(*store);
    // Returning false once three rows are done cancels the import, which then returns -1 and
    // leaves none of its rows visible.
    owner.setProgress([](int done, int) { return done < 3; }); // cancelled after three rows
    EXPECT_EQ(importKnowledgeWorkbook(*store, test::workbookFixture("kb_sample.csv"), owner), -1);
    EXPECT_EQ(search("tuihuo"), (std::vector<int>{}));
    // Whatever the cancelled import left in the table, the index must agree with a scan.
    EXPECT_EQ(search("ruhe"), reference("ruhe"));
    owner.setProgress(nullptr);
    // With the callback removed, the same file imports all 8 rows.
    ASSERT_EQ(importKnowledgeWorkbook(*store, test::workbookFixture("kb_sample.csv"), owner), 8);
    EXPECT_EQ(search("ruhetuihuo").size(), 1u); // 如何退货
    for (const std::string k : {"tuihuo", "quote", "\xE5\x8F\x91\xE8\xB4\xA7", "", "a"}) {
        EXPECT_EQ(search(k), reference(k)) << k;
    }
}

// Statements that bypass the store's methods, including a delete without a where clause, a changed
// primary key, and the table renamed, recreated and dropped.
TEST_F(KnowledgeIndexTest, StatementsRunOnTheConnectionDirectlyAreSeen) {
    const int a = add("帮助中心", "one");
    const int b = add("帮助中心", "two");
    const int c = add("other", "three");
    EXPECT_EQ(search("bangzhu"), (std::vector<int>{a, b}));
    struct Case {
        std::string sql;
        std::string keyword;
        std::vector<int> ids;
    };
    const std::string ida = std::to_string(a);
    const std::string idb = std::to_string(b);
    const std::string idc = std::to_string(c);
    const std::vector<Case> cases = {
        {"delete from  T_Corvel_Knowledge_Info where KnowledgeId = " + ida, "bangzhu", {b}},
        {"update T_Corvel_Knowledge_Info set Content = 'renamed' where KnowledgeId = " + idc,
         "renamed",
         {c}},
        {"update T_Corvel_Knowledge_Info set ClickNum = 4 where KnowledgeId = " + idc, "o", {c, b}},
        {"insert into T_Corvel_Knowledge_Info (KnowledgeId, Title) values (77, 'raw insert')",
         "raw",
         {77}},
        {"update T_Corvel_Knowledge_Info set KnowledgeId = 78 where KnowledgeId = 77", "raw", {78}},
        {"delete from T_Corvel_Knowledge_Info", "o", {}}, // every row, without a where clause
        {"insert into T_Corvel_Knowledge_Info (KnowledgeId, Title) values (5, 'back again')",
         "back",
         {5}},
        {"alter table T_Corvel_Knowledge_Info rename to T_Old", "back", {}},
        {"create table T_Corvel_Knowledge_Info as select * from T_Old", "back", {5}},
        {"drop table T_Corvel_Knowledge_Info", "back", {}},
    };
    for (const Case& k : cases) {
        exec(k.sql);
        // Each case is checked against both the expected ids and the scan, so a stale index fails
        // either way.
        EXPECT_EQ(search(k.keyword), k.ids) << k.sql;
        EXPECT_EQ(search(k.keyword), reference(k.keyword)) << k.sql;
    }
}

TEST_F(KnowledgeIndexTest, WritesOfAnotherConnectionAreSeen) {
    const int a = add("帮助中心", "one");
    EXPECT_EQ(search("bangzhu"), (std::vector<int>{a}));
    // A second connection on the same file, as another program would open it.
    std::unique_ptr<SQLiteConn> other = SQLiteConn::open(databasePath());
    ASSERT_TRUE(other);
    // Each write below comes from outside the store, so each is expected to cost exactly one full
    // rebuild.
    const std::size_t builds = store->knowledgeIndexStats().fullBuilds;
    const std::vector<std::pair<std::string, std::vector<int>>> cases = {
        {"insert into T_Corvel_Knowledge_Info (KnowledgeId, Title, QuestionPyInfo, ClickNum) "
         "values (40, 'from the other program', 'bangzhu', 2)",
         {40, a}},
        {"update T_Corvel_Knowledge_Info set ClickNum = 5 where KnowledgeId = " + std::to_string(a),
         {a, 40}},
        {"update T_Corvel_Knowledge_Info set QuestionPyInfo = 'none' where KnowledgeId = 40", {a}},
        {"delete from T_Corvel_Knowledge_Info where KnowledgeId = " + std::to_string(a), {}},
    };
    for (const auto& [sql, ids] : cases) {
        // runStatement returns the number of changed rows, so a write that touched nothing fails
        // here.
        ASSERT_GT(other->runStatement(sql), 0) << sql;
        EXPECT_EQ(search("bangzhu"), ids) << sql;
    }
    EXPECT_EQ(store->knowledgeIndexStats().fullBuilds, builds + cases.size());
    // A whole file put back from a backup through the other connection.
    std::unique_ptr<SQLiteConn> backup = SQLiteConn::open(dir.path() + "backup.db");
    ASSERT_TRUE(backup);
    ASSERT_NO_THROW(backup->database().runStatement(
        "create table T_Corvel_Knowledge_Info (KnowledgeId integer primary key, CateId integer, "
        "Title text, Content text, QuestionPyInfo text, ShortPyInfo text, ClickNum integer);"
        "insert into T_Corvel_Knowledge_Info (KnowledgeId, Title) values (9, 'restored');"));
    // Closes the backup connection so its table is complete on disk before the other connection
    // attaches the file.
    backup.reset();
    ASSERT_GE(other->runStatement("attach '" + dir.path() + "backup.db' as b"), 0);
    // The main table's rows are all replaced inside one transaction on the other connection.
    ASSERT_NO_THROW(other->database().runStatement(
        "begin; delete from main.T_Corvel_Knowledge_Info;"
        "insert into main.T_Corvel_Knowledge_Info (KnowledgeId, Title) "
        "select KnowledgeId, Title from b.T_Corvel_Knowledge_Info; commit;"));
    EXPECT_EQ(search("restored"), (std::vector<int>{9}));
    // The row from the other connection went with the replaced table.
    EXPECT_EQ(search("other program"), (std::vector<int>{}));
}

TEST_F(KnowledgeIndexTest, RowsComeBackByIdInTheOrderAsked) {
    const int a = add("title a", "content a");
    const int b = add("title b", "content 'b'");
    // One result per id asked, duplicates kept and in the order given; the unknown id 999 comes
    // back with its id and empty texts.
    const std::vector<OneClickReply> rows = store->knowledgeRowsById({b, 999, a, b});
    ASSERT_EQ(rows.size(), 4u);
    EXPECT_EQ(rows[0].knowledgeId, b);
    EXPECT_EQ(rows[0].title, "title b");
    EXPECT_EQ(rows[0].content, "content 'b'");
    EXPECT_EQ(rows[1].knowledgeId, 999);
    EXPECT_EQ(rows[1].title, "");
    EXPECT_EQ(rows[1].content, "");
    EXPECT_EQ(rows[2].title, "title a");
    EXPECT_EQ(rows[3].title, "title b");
    // Many ids at once take one pass over the table; the answer is the same.
    std::vector<int> many;
    for (int i = 0; i < 20500; ++i) {
        // One third a, one third b, and the rest ids from 5000 up that match no row.
        many.push_back(i % 3 == 0 ? a : i % 3 == 1 ? b : 5000 + i);
    }
    const std::vector<OneClickReply> bulk = store->knowledgeRowsById(many);
    ASSERT_EQ(bulk.size(), many.size());
    for (std::size_t i = 0; i < many.size(); ++i) {
        ASSERT_EQ(bulk[i].knowledgeId, many[i]);
        // ASSERT stops at the first wrong row instead of reporting thousands.
        ASSERT_EQ(bulk[i].title, many[i] == a ? "title a" : many[i] == b ? "title b" : "") << i;
    }
    EXPECT_TRUE(store->knowledgeRowsById({}).empty());
}

TEST_F(KnowledgeIndexTest, WithoutADatabaseNothingIsFound) {
    // With the database shut, the search returns 0 and empties the vector it was given, and rows
    // by id still come back one per id asked.
    store->shutdown();
    std::vector<int> ids{1};
    EXPECT_EQ(store->searchKnowledgeIds("a", ids), 0);
    EXPECT_TRUE(ids.empty());
    const std::vector<OneClickReply> rows = store->knowledgeRowsById({3});
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].knowledgeId, 3);
}

} // namespace
} // namespace quillet
