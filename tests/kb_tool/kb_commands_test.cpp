// quillet-kb: its commands against a real store, its errors and exit codes.
#include "kb_tool/kb_commands.h"
#include "platform/file.h"
#include "platform/text.h"
#include "store/sqlite_conn.h"
#include "support/store_fixture.h"

namespace quillet {
namespace {

class Capture : public kb::Console {
public:
    void out(std::string_view utf8) override { stdout_ += utf8; }
    void err(std::string_view utf8) override { stderr_ += utf8; }
    bool errIsTerminal() const override { return terminal; }

    std::string stdout_;
    std::string stderr_;
    bool terminal = false;
};

std::string fixture(const std::string& name) {
    return std::string(QUILLET_TEST_DATA) + "/workbooks/" + name;
}

class KbToolTest : public test::StoreTest {
protected:
    void SetUp() override {
        start();
        exec("delete from T_Corvel_Knowledge_Info");
        store.reset(); // the tool opens the database itself
    }
    int run(std::vector<std::string> args) {
        io = Capture();
        io.terminal = terminal;
        return kb::run(args, dir.path(), io);
    }
    int answers() {
        auto conn = SQLiteConn::open(dir.file("quillet.db"));
        return conn->runScalar("select count(*) from T_Corvel_Knowledge_Info");
    }

    Capture io;
    bool terminal = false;
};

TEST_F(KbToolTest, ImportSearchStatsAndExportAgainstTheDatabaseBesideTheProgram) {
    terminal = true;
    ASSERT_EQ(run({"import", fixture("kb_sample.xlsx")}), kb::kExitOk) << io.stderr_;
    EXPECT_NE(io.stdout_.find("Imported 8 rows"), std::string::npos) << io.stdout_;
    EXPECT_NE(io.stdout_.find("2 new categories"), std::string::npos) << io.stdout_;
    EXPECT_NE(io.stderr_.find("100%  8 / 8 rows"), std::string::npos) << io.stderr_;
    EXPECT_EQ(answers(), 8);

    ASSERT_EQ(run({"search", "fahuo"}), kb::kExitOk);
    EXPECT_NE(io.stdout_.find("\t发货时间\t一般24小时内发货\\n节假日顺延\n"), std::string::npos)
        << io.stdout_;
    EXPECT_NE(io.stderr_.find("1 answer found"), std::string::npos);

    ASSERT_EQ(run({"stats"}), kb::kExitOk);
    EXPECT_NE(io.stdout_.find("Answers:           8\n"), std::string::npos) << io.stdout_;
    EXPECT_NE(io.stdout_.find("  5\t售后服务 ("), std::string::npos) << io.stdout_;

    const std::string out = dir.file("导出.xls");
    ASSERT_EQ(run({"--db", dir.path(), "export", out}), kb::kExitOk) << io.stderr_;
    EXPECT_NE(io.stdout_.find("Exported 8 answers"), std::string::npos) << io.stdout_;
    bool ok = false;
    EXPECT_NE(gbkToUtf8(test::readBytes(out), &ok).find("\r\n一般24小时内发货\n节假日顺延\r\n"),
              std::string::npos);
    EXPECT_TRUE(ok);
    ASSERT_EQ(run({"--db=" + dir.file("quillet.db"), "export-notes", dir.file("notes.xls")}),
              kb::kExitOk);
    EXPECT_TRUE(fileExists(dir.file("notes.xls")));
}

TEST_F(KbToolTest, DatabaseOfAnyNameCanBeNamed) {
    const std::string other = dir.file("团队知识库.db");
    test::writeBytes(other, test::readBytes(dir.file("quillet.db")));
    ASSERT_EQ(run({"--db", other, "import", fixture("kb_sample.csv")}), kb::kExitOk) << io.stderr_;
    EXPECT_EQ(answers(), 0); // the file beside the program is untouched
    auto conn = SQLiteConn::open(other);
    EXPECT_EQ(conn->runScalar("select count(*) from T_Corvel_Knowledge_Info"), 8);
    EXPECT_NE(run({"--db", dir.file("missing.db"), "stats"}), kb::kExitOk);
}

// A database made without the program (no categories at all) gets the program's start before
// the import: rows without a category land in "默认分类", not in the first category imported.
TEST_F(KbToolTest, ImportIntoADatabaseWithoutCategoriesStartsItAsTheProgramDoes) {
    {
        auto conn = SQLiteConn::open(dir.file("quillet.db"));
        conn->runStatement("delete from T_Corvel_Knowledge_Cate");
    }
    test::writeBytes(dir.file("rows.csv"), "问题,答案,分类\nq1,a1,售后\nq2,a2,\n");
    ASSERT_EQ(run({"import", dir.file("rows.csv")}), kb::kExitOk) << io.stderr_;
    auto conn = SQLiteConn::open(dir.file("quillet.db"));
    SqlQuery q = conn->runQuery("select Name from T_Corvel_Knowledge_Cate join "
                                "T_Corvel_Knowledge_Info using (CateId) where Title = 'q2'");
    ASSERT_FALSE(q.atEnd());
    EXPECT_EQ(q.textField(0), "默认分类");
}

TEST_F(KbToolTest, ExportFollowsTheFileNamesExtension) {
    ASSERT_EQ(run({"import", fixture("kb_sample.csv")}), kb::kExitOk) << io.stderr_;
    ASSERT_EQ(run({"export", dir.file("kb.xlsx")}), kb::kExitOk) << io.stderr_;
    EXPECT_EQ(test::readBytes(dir.file("kb.xlsx")).substr(0, 2), "PK");
    ASSERT_EQ(run({"export", dir.file("kb.xls")}), kb::kExitOk) << io.stderr_;
    EXPECT_EQ(test::readBytes(dir.file("kb.xls")).substr(0, 5), "<?xml");
    // The workbook reads back with every answer.
    test::writeBytes(dir.file("quillet.db"), "");
    auto fresh = makeStore();
    fresh->initialise();
    fresh->connection()->runStatement("delete from T_Corvel_Knowledge_Info");
    fresh.reset();
    ASSERT_EQ(run({"import", dir.file("kb.xlsx")}), kb::kExitOk) << io.stderr_;
    EXPECT_EQ(answers(), 8);
}

TEST_F(KbToolTest, BadFilesFailWithAClearMessageAndImportNothing) {
    test::writeBytes(dir.file("notes.xls"), "just some notes");
    test::writeBytes(dir.file("empty.xlsx"), "");
    const std::pair<std::string, const char*> cases[] = {
        {dir.file("notes.xls"), "unknown file type"},
        {dir.file("empty.xlsx"), "the file is empty"},
        {dir.file("missing.xlsx"), "cannot be opened"},
        {fixture("kb_password.xls"), "protected by a password"},
    };
    for (const auto& [file, reason] : cases) {
        EXPECT_EQ(run({"import", file}), kb::kExitFailed) << file;
        EXPECT_NE(io.stderr_.find(reason), std::string::npos) << io.stderr_;
        EXPECT_NE(io.stderr_.find("Nothing was imported."), std::string::npos) << io.stderr_;
        EXPECT_EQ(io.stdout_, "");
    }
    EXPECT_EQ(answers(), 0);
    EXPECT_EQ(run({"export", dir.file("no such folder/k.xls")}), kb::kExitFailed);
    EXPECT_NE(io.stderr_.find("cannot write"), std::string::npos);
}

TEST_F(KbToolTest, CommandLineMistakesAndMissingDatabases) {
    struct Case {
        std::vector<std::string> args;
        int exit;
        const char* message;
    };
    test::TempDir elsewhere;
    test::writeBytes(elsewhere.file("quillet.db"), "not a database at all, just text......");
    const Case cases[] = {
        {{}, kb::kExitUsage, "Usage: quillet-kb"},
        {{"frobnicate"}, kb::kExitUsage, "unknown command \"frobnicate\""},
        {{"import"}, kb::kExitUsage, "import needs one FILE"},
        {{"stats", "extra"}, kb::kExitUsage, "stats takes no argument"},
        {{"--db"}, kb::kExitUsage, "--db needs a path"},
        {{"--verbose", "stats"}, kb::kExitUsage, "unknown option --verbose"},
        {{"--db", dir.file("nowhere"), "stats"}, kb::kExitNoDatabase, "no database at"},
        {{"--db", elsewhere.path(), "stats"}, kb::kExitNoDatabase, "is not a Quillet database"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(run(c.args), c.exit) << c.message;
        EXPECT_NE(io.stderr_.find(c.message), std::string::npos) << io.stderr_;
    }
    EXPECT_EQ(run({"--help"}), kb::kExitOk);
    EXPECT_NE(io.stdout_.find("export-notes FILE"), std::string::npos);
    // Nothing was created where no database was.
    EXPECT_FALSE(fileExists(dir.file("nowhere/quillet.db")));
}

} // namespace
} // namespace quillet
