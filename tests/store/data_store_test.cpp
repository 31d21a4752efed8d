// The store's life: fresh and old files, migration over two starts, the legacy takeover.
#include "support/store_fixture.h"

#include "platform/file.h"
#include "store/sql.h"

namespace quillet {
namespace {

using test::StoreTest;

// The six tables the store creates and works on.
const char* const kTables[] = {
    "T_Corvel_Knowledge_Cate", "T_Corvel_Knowledge_Info", "T_Corvel_Knowledge_Thesaurus",
    "T_Corvel_Customer_Cate",  "T_Corvel_Customer_Info",  "T_Corvel_Note_Info",
};

// Tables as an earlier version wrote them: no showorder, no userid, no reserved columns.
void writeOldFile(const std::string& path, const std::string& rows) {
    // Creates the six tables in the old layout. The caller's rows are appended to the same
    // statement text, so they run in the one runStatement call.
    SqlDatabase db;
    db.open(path);
    db.runStatement(
        "create table T_Corvel_Knowledge_Cate (CateId integer primary key, Name text, createdate "
        "text, updatedate text);"
        "create table T_Corvel_Knowledge_Info (KnowledgeId integer primary key, CateId integer, "
        "Title text, Content text, createdate text, updatedate text, DelFlag integer, "
        "QuestionPyInfo text, ShortPyInfo text, importantType integer, ClickNum integer);"
        "create table T_Corvel_Knowledge_Thesaurus (ThesaurusID integer, SourWord text, DestWord "
        "text, DelFlag integer, UpdateDate text);"
        "create table T_Corvel_Customer_Cate (CateId integer primary key, Name text, createdate "
        "text, updatedate text);"
        "create table T_Corvel_Customer_Info (UserID integer primary key, Customer_Nick text, qq "
        "text, Mobile text, Email text, CateId integer, Company text, ConName text, Gender text, "
        "Remark text, CreateDate text, UpdateDate text, LastSyncDate text);"
        "create table T_Corvel_Note_Info (NoteId integer primary key, qq text, Remark text, "
        "CreateDate text, UpdateDate text, ImportantFlag integer, NotifyDateTime text, "
        "FinishedFlag integer);" +
        rows);
}

// A fresh file gets all six tables and exactly one seeded category and one seeded item. The item's
// showorder is set to its own KnowledgeId.
TEST_F(StoreTest, FreshFileGetsEveryTableAndTheDefaultCategoryOnce) {
    DataStore& s = start();
    ASSERT_NE(s.connection(), nullptr);
    for (const char* table : kTables) {
        EXPECT_TRUE(s.connection()->hasTable(table)) << table;
    }
    EXPECT_EQ(text("select Name from T_Corvel_Knowledge_Cate"), "默认分类");
    EXPECT_EQ(text("select Title from T_Corvel_Knowledge_Info"), "你好");
    EXPECT_EQ(text("select Content from T_Corvel_Knowledge_Info"),
              "在的，您好，有什么可以帮助您的吗？");
    EXPECT_EQ(text("select ShortPyInfo from T_Corvel_Knowledge_Info"), "nh");
    EXPECT_EQ(scalar("select count(*) from T_Corvel_Knowledge_Info where showorder = KnowledgeId"),
              1);
    // The version text and machine id come from the fixture's options.
    EXPECT_EQ(s.versionText(), "2.0.1.0");
    EXPECT_EQ(s.machineId(), "00-11-22-33-44-55");
    // A restart must not seed the category or item a second time.
    restart();
    EXPECT_EQ(scalar("select count(*) from T_Corvel_Knowledge_Cate"), 1);
    EXPECT_EQ(scalar("select count(*) from T_Corvel_Knowledge_Info"), 1);
}

TEST_F(StoreTest, InstalledSchemaNeedsNoMigration) {
    start();
    for (const char* table : {"T_Corvel_Knowledge_Info", "T_Corvel_Note_Info"}) {
        const std::string sql =
            text(std::string("select sql from sqlite_master where name='") + table + "'");
        // The note table must already have its userid column and the knowledge table its showorder
        // column. Both need remark5.
        EXPECT_NE(sql.find(std::string(table) == "T_Corvel_Note_Info" ? "userid" : "showorder"),
                  std::string::npos);
        EXPECT_NE(sql.find("remark5"), std::string::npos);
    }
    EXPECT_EQ(scalar("select count(*) from T_Corvel_Customer_Cate where CateId = 1"), 1);
}

TEST_F(StoreTest, OldFileIsMigratedOverTwoStarts) {
    // An old-layout file holds two items, two customers and three notes. Note 3's number, 999,
    // belongs to no customer.
    writeOldFile(dir.file("quillet.db"),
                 "insert into T_Corvel_Knowledge_Cate values (1, 'c', '', '');"
                 "insert into T_Corvel_Knowledge_Info (KnowledgeId, CateId, Title) values "
                 "(5, 1, 'a'), (9, 1, 'b');"
                 "insert into T_Corvel_Customer_Info (UserID, qq) values (3, '111'), (4, '222');"
                 "insert into T_Corvel_Note_Info (NoteId, qq) values (1, '111'), (2, '222'), "
                 "(3, '999');");
    start();
    // The first start adds showorder, fills it from KnowledgeId for both items and adds remark5 as
    // null. The note table still has no userid at this point.
    EXPECT_EQ(scalar("select count(*) from T_Corvel_Knowledge_Info where showorder = KnowledgeId"),
              2);
    EXPECT_EQ(scalar("select count(*) from T_Corvel_Knowledge_Info where remark5 is null"), 2);
    EXPECT_EQ(text("select sql from sqlite_master where name='T_Corvel_Note_Info'").find("userid"),
              std::string::npos);
    EXPECT_FALSE(store->connection()->hasTable("T_Corvel_Customer_Cate_missing"));
    restart();
    // The second start adds userid and fills it by matching qq: 111 gives 3 and 222 gives 4. Note
    // 3 has no match, so it gets −1.
    EXPECT_EQ(scalar("select userid from T_Corvel_Note_Info where NoteId = 1"), 3);
    EXPECT_EQ(scalar("select userid from T_Corvel_Note_Info where NoteId = 2"), 4);
    EXPECT_EQ(scalar("select userid from T_Corvel_Note_Info where NoteId = 3"), -1);
    EXPECT_EQ(scalar("select count(*) from T_Corvel_Note_Info where remark5 is null"), 3);
    // Already current: a third start changes nothing.
    const std::string sqlBefore = text("select group_concat(sql) from sqlite_master");
    restart();
    EXPECT_EQ(text("select group_concat(sql) from sqlite_master"), sqlBefore);
}

// A file that already has an unrelated table is not given the store's tables.
TEST_F(StoreTest, FileWithTablesIsNotGivenNewOnes) {
    {
        SqlDatabase db;
        db.open(dir.file("quillet.db"));
        db.runStatement("create table other (x);");
    }
    start();
    EXPECT_FALSE(store->connection()->hasTable("T_Corvel_Knowledge_Info"));
    // With no knowledge table, adding an item returns −1 instead of raising.
    EXPECT_EQ(store->addKnowledgeItemEx("t", "c", 1, 0), -1); // fails quietly
}

TEST_F(StoreTest, NotesOfKnownCustomersGetTheirOwnerAtEveryStart) {
    start();
    const int userId = store->touchCustomer("12345", "nick");
    // A note written without an owner holds −1 until the next start matches its qq to the
    // customer.
    exec("insert into T_Corvel_Note_Info (qq, Remark) values ('12345', 'written before')");
    EXPECT_EQ(scalar("select userid from T_Corvel_Note_Info"), -1);
    restart();
    EXPECT_EQ(scalar("select userid from T_Corvel_Note_Info"), userId);
}

TEST_F(StoreTest, MissingProgramDirectoryLeavesTheStoreWithoutDatabase) {
    DataStore::Options options;
    // The program directory does not exist, so no database can be opened.
    options.programDirectory = dir.file("no-such-dir/");
    DataStore s(options);
    s.initialise();
    // With no connection, each id-returning call gives −1, each count-returning call gives 0 and
    // lists are empty.
    EXPECT_EQ(s.connection(), nullptr);
    std::vector<OneClickReply> found;
    EXPECT_EQ(s.addKnowledgeItemEx("t", "c", 1, 1), -1);
    EXPECT_EQ(s.updateKnowledgeItem(1, 1, "t", "c", 0), -1);
    EXPECT_EQ(s.addKnowledgeCategory("c", false), -1);
    EXPECT_EQ(s.deleteKnowledgeCategory(2), 0);
    EXPECT_EQ(s.searchKnowledge("a", found), 0);
    EXPECT_EQ(s.findCustomerIdByNick("n"), -1);
    EXPECT_EQ(s.touchCustomer("1", "n"), -1);
    EXPECT_EQ(s.addCustomerCategory("c"), -1);
    EXPECT_EQ(s.deleteCustomerCategory(2), 0);
    EXPECT_EQ(s.deleteCustomer(1), 0);
    EXPECT_EQ(s.deleteNote(1), 0);
    EXPECT_TRUE(s.oneClickReplies().empty());
    s.recordClick(1); // does nothing, does not crash
    s.shutdown();
    // Shutdown must still signal the stop event.
    EXPECT_TRUE(s.stopEvent().isSignalled());
}

class LegacyImport : public StoreTest {
protected:
    // Writes an old-layout db.db whose names and texts contain doubled quotes, double quotes and
    // Chinese. extraRows allows a marker row to be added.
    void writeLegacy(const std::string& extraRows = "") {
        writeOldFile(
            dir.file("db.db"),
            "insert into T_Corvel_Knowledge_Cate values (1, '售后', '', ''), "
            "(2, 'Tom''s \"shop\"', '', '');"
            "insert into T_Corvel_Knowledge_Info (CateId, Title, Content) values "
            "(1, '退货', '七天无理由'), (1, 'it''s', 'ok''d'), (2, 'q2', 'a2');"
            "insert into T_Corvel_Customer_Info (Customer_Nick, qq, Mobile, Remark) values "
            "('阿明', '100', '138', NULL), ('O''Neil', '200', '', 'vip'), "
            "('c3', '300', '', '');"
            "insert into T_Corvel_Note_Info (qq, Remark, NotifyDateTime) values "
            "('100', 'n1', '2030-01-01 10:00:00'), ('200', 'it''s n2', NULL), "
            "('200', 'n3', NULL);" +
                extraRows);
    }
};

TEST_F(LegacyImport, TakesOverRecordsMarksAndRenamesTheFile) {
    writeLegacy();
    // The legacy file is found and taken over during start().
    start();
    // The default category is not added: the imported ones are there.
    EXPECT_EQ(text("select group_concat(Name, '|') from (select Name from T_Corvel_Knowledge_Cate "
                   "order by CateId)"),
              "售后|Tom's \"shop\"");
    EXPECT_EQ(scalar("select count(*) from T_Corvel_Knowledge_Info"), 3);
    EXPECT_EQ(text("select Content from T_Corvel_Knowledge_Info where Title = 'it''s'"), "ok'd");
    // Tom's category must still own its one item after import, so category links stay consistent
    // with the imported ids.
    EXPECT_EQ(scalar("select count(*) from T_Corvel_Knowledge_Info i join T_Corvel_Knowledge_Cate "
                     "c on i.CateId = c.CateId where c.Name = 'Tom''s \"shop\"'"),
              1);
    EXPECT_EQ(scalar("select count(*) from T_Corvel_Knowledge_Info where showorder = KnowledgeId"),
              3);
    // QuestionPyInfo is the pinyin of the title followed by the content.
    EXPECT_EQ(text("select QuestionPyInfo from T_Corvel_Knowledge_Info where Title = '退货'"),
              "tuihuoqitianwuliyou");
    EXPECT_EQ(scalar("select count(*) from T_Corvel_Customer_Info"), 3);
    EXPECT_EQ(text("select Remark from T_Corvel_Customer_Info where qq = '200'"), "vip");
    EXPECT_EQ(text("select Customer_Nick from T_Corvel_Customer_Info where qq = '200'"), "O'Neil");
    EXPECT_EQ(scalar("select count(*) from T_Corvel_Note_Info"), 3);
    EXPECT_EQ(text("select Remark from T_Corvel_Note_Info where Remark like 'it%'"), "it's n2");
    // Every taken-over note has its owner at once.
    EXPECT_EQ(scalar("select count(*) from T_Corvel_Note_Info n join T_Corvel_Customer_Info c on "
                     "n.userid = c.UserID and n.qq = c.qq"),
              3);
    // The legacy file is renamed to db(1).db. Its marker row is ThesaurusID −1 with the same word
    // in both columns.
    EXPECT_FALSE(fileExists(dir.file("db.db")));
    ASSERT_TRUE(fileExists(dir.file("db(1).db")));
    SqlDatabase legacy;
    legacy.open(dir.file("db(1).db"));
    EXPECT_EQ(
        legacy.runScalar("select count(*) from T_Corvel_Knowledge_Thesaurus where "
                         "ThesaurusID = -1 and SourWord = '导入完成' and DestWord = '导入完成'"),
        1);
}

// An existing db(1).db is left byte for byte as it was, and the legacy file takes the next free
// name, db(2).db.
TEST_F(LegacyImport, RenamesToTheFirstFreeName) {
    test::writeBytes(dir.file("db(1).db"), "older");
    writeLegacy();
    start();
    EXPECT_EQ(test::readBytes(dir.file("db(1).db")), "older");
    EXPECT_TRUE(fileExists(dir.file("db(2).db")));
    EXPECT_FALSE(fileExists(dir.file("db.db")));
}

// With the marker already present nothing is imported, so the default category is seeded and no
// customers exist. The file is still renamed.
TEST_F(LegacyImport, MarkedFileIsOnlyRenamed) {
    writeLegacy(
        "insert into T_Corvel_Knowledge_Thesaurus values (-1, '导入完成', '导入完成', 0, '');");
    start();
    EXPECT_EQ(text("select Name from T_Corvel_Knowledge_Cate"), "默认分类");
    EXPECT_EQ(scalar("select count(*) from T_Corvel_Customer_Info"), 0);
    EXPECT_TRUE(fileExists(dir.file("db(1).db")));
}

TEST_F(LegacyImport, UnreadableFileStaysInPlace) {
    // 4096 bytes of "x" are not a database. The file stays where it is and nothing is imported.
    test::writeBytes(dir.file("db.db"), std::string(4096, 'x')); // not a database
    start();
    EXPECT_TRUE(fileExists(dir.file("db.db")));
    EXPECT_EQ(scalar("select count(*) from T_Corvel_Customer_Info"), 0);
}

TEST_F(StoreTest, SettingsAndClientIdLiveWithTheStore) {
    // client.dat supplies the client id, and showToday starts out true.
    test::writeBytes(dir.file("client.dat"), "[CLIENT]\r\nclient=AB12\r\n");
    start();
    EXPECT_TRUE(store->settings().showToday);
    EXPECT_EQ(store->clientId(), "AB12");
    store->settings().showToday = false;
    // Destroying the store runs shutdown, which writes conf.dat as an INI section with CRLF line
    // ends. The next start reads it back.
    store.reset(); // shutdown writes conf.dat
    EXPECT_EQ(test::readBytes(dir.file("conf.dat")), "[USER]\r\nshowtoday=0\r\n");
    start();
    EXPECT_FALSE(store->settings().showToday);
}

TEST_F(StoreTest, PendingRemindersAreQueuedAtStart) {
    start();
    // Row 1 is in the future and unfinished. Row 2 is finished, row 4 has no time and row 5's time
    // does not parse. Row 3 is overdue with a null flag.
    exec(
        "insert into T_Corvel_Note_Info (NoteId, qq, Remark, NotifyDateTime, FinishedFlag, userid) "
        "values (1, '1', 'later', '2031-05-01 09:00:00', 0, 7),"
        "(2, '1', 'done', '2020-01-01 09:00:00', 1, 7),"
        "(3, '1', 'overdue', '2020-01-01 08:00:00', NULL, 7),"
        "(4, '1', 'none', NULL, NULL, 7),"
        "(5, '1', 'bad time', 'soon', NULL, 7)");
    restart();
    // Only rows 3 and 1 are queued, ordered by time: 2020 comes before 2031.
    EXPECT_EQ(store->reminders().pendingNoteIds(), (std::vector<int>{3, 1}));
    auto first = store->reminders().takeDue(nowDueKey());
    ASSERT_TRUE(first);
    EXPECT_EQ(first->remark, "overdue");
    EXPECT_EQ(first->userId, 7);
    // Row 1 is not yet due, so once the overdue note is taken nothing else is returned.
    EXPECT_EQ(store->reminders().takeDue(nowDueKey()), nullptr);
}

} // namespace
} // namespace quillet
