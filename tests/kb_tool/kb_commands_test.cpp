// quillet-kb: its commands against a real store, its errors and exit codes.
#include "kb_tool/kb_commands.h"
#include "platform/file.h"
#include "platform/text.h"
#include "store/sqlite_conn.h"
#include "support/store_fixture.h"

#include <algorithm>
#include <filesystem>

namespace quillet {
namespace {

// Collects the tool's standard output and error in strings. Its errIsTerminal returns whatever a
// test sets. The first test sets it and expects the "100%" progress line on standard error.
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
    // Empties the answers table so each test counts only the rows it imports.
    void SetUp() override {
        start();
        exec("delete from T_Corvel_Knowledge_Info");
        store.reset(); // the tool opens the database itself
    }
    // A fresh Capture on each run leaves io holding only this command's output. dir.path() is
    // passed as the folder beside the program, where the tool looks for quillet.db when no --db is
    // given.
    int run(std::vector<std::string> args) {
        io = Capture();
        io.terminal = terminal;
        return kb::run(args, dir.path(), io);
    }
    // Counts answers through a new connection, because the fixture's store is released in SetUp.
    int answers() {
        auto conn = SQLiteConn::open(dir.file("quillet.db"));
        return conn->runScalar("select count(*) from T_Corvel_Knowledge_Info");
    }

    Capture io;
    bool terminal = false;
};

// The answer's line break is printed as the two characters \n in the tab-separated search output.
// In the exported file it stays a real newline inside the cell, while rows end in CRLF. The export
// must decode as GBK, which ok confirms. --db accepts a folder as a separate argument and a file
// after '='.
TEST_F(KbToolTest, ImportSearchStatsAndExportAgainstTheDatabaseBesideTheProgram) {
    terminal = true;
    ASSERT_EQ(run({"import", fixture("kb_sample.xlsx")}), kb::kExitOk) << io.stderr_;
    EXPECT_NE(io.stdout_.find("导入 8 行"), std::string::npos) << io.stdout_;
    EXPECT_NE(io.stdout_.find("新建了 2 个分类"), std::string::npos) << io.stdout_;
    EXPECT_NE(io.stderr_.find("100%  8 / 8 行"), std::string::npos) << io.stderr_;
    EXPECT_EQ(answers(), 8);

    ASSERT_EQ(run({"search", "fahuo"}), kb::kExitOk);
    EXPECT_NE(io.stdout_.find("\t发货时间\t一般24小时内发货\\n节假日顺延\n"), std::string::npos)
        << io.stdout_;
    EXPECT_NE(io.stderr_.find("找到 1 条答案"), std::string::npos);

    ASSERT_EQ(run({"stats"}), kb::kExitOk);
    EXPECT_NE(io.stdout_.find("答案：      8\n"), std::string::npos) << io.stdout_;
    EXPECT_NE(io.stdout_.find("  5\t售后服务 ("), std::string::npos) << io.stdout_;

    const std::string out = dir.file("导出.xls");
    ASSERT_EQ(run({"--db", dir.path(), "export", out}), kb::kExitOk) << io.stderr_;
    EXPECT_NE(io.stdout_.find("已把 8 条答案写入"), std::string::npos) << io.stdout_;
    bool ok = false;
    EXPECT_NE(gbkToUtf8(test::readBytes(out), &ok).find("\r\n一般24小时内发货\n节假日顺延\r\n"),
              std::string::npos);
    EXPECT_TRUE(ok);
    ASSERT_EQ(run({"--db=" + dir.file("quillet.db"), "export-notes", dir.file("notes.xls")}),
              kb::kExitOk);
    EXPECT_TRUE(fileExists(dir.file("notes.xls")));
}

// The copy made here is imported into, and the database beside the program keeps zero answers. A
// --db naming a file that does not exist fails.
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
        // Deleting every category leaves a database with no categories before the import.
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

// The export format follows the extension: ".xlsx" gives a zip, which starts with "PK", and ".xls"
// gives an XML spreadsheet. The database is then emptied and recreated so the ".xlsx" file is
// imported into a fresh store, and all 8 answers must come back.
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

// Each unreadable file fails with its own reason plus the nothing-imported line, and prints
// nothing on standard output. No answer is stored afterwards. Export into a folder that does not
// exist also fails.
TEST_F(KbToolTest, BadFilesFailWithAClearMessageAndImportNothing) {
    test::writeBytes(dir.file("notes.xls"), "just some notes");
    test::writeBytes(dir.file("empty.xlsx"), "");
    const std::pair<std::string, const char*> cases[] = {
        {dir.file("notes.xls"), "不是能读的表格文件"},
        {dir.file("empty.xlsx"), "文件是空的"},
        {dir.file("missing.xlsx"), "文件不存在"},
        {fixture("kb_password.xls"), "密码保护"},
    };
    for (const auto& [file, reason] : cases) {
        EXPECT_EQ(run({"import", file}), kb::kExitFailed) << file;
        EXPECT_NE(io.stderr_.find(reason), std::string::npos) << io.stderr_;
        EXPECT_NE(io.stderr_.find("什么都没有导入。"), std::string::npos) << io.stderr_;
        EXPECT_EQ(io.stdout_, "");
    }
    EXPECT_EQ(answers(), 0);
    EXPECT_EQ(run({"export", dir.file("no such folder/k.xls")}), kb::kExitFailed);
    EXPECT_NE(io.stderr_.find("：所在的文件夹不存在。"), std::string::npos) << io.stderr_;
}

// Usage mistakes exit with kExitUsage and a single stderr line that points to --help. A missing or
// foreign database gives kExitNoDatabase. Standard output stays empty in every case.
TEST_F(KbToolTest, CommandLineMistakesAndMissingDatabases) {
    struct Case {
        std::vector<std::string> args;
        int exit;
        const char* message;
    };
    test::TempDir elsewhere;
    test::writeBytes(elsewhere.file("quillet.db"), "not a database at all, just text......");
    const Case cases[] = {
        {{}, kb::kExitUsage, "没有给出命令"},
        {{"frobnicate"}, kb::kExitUsage, "不认识的命令 “frobnicate”"},
        {{"import"}, kb::kExitUsage, "import 需要一个参数：要导入的文件"},
        {{"stats", "extra"}, kb::kExitUsage, "stats 不带参数"},
        {{"--db"}, kb::kExitUsage, "--db 后面要跟数据库的路径"},
        {{"--verbose", "stats"}, kb::kExitUsage, "不认识的选项 --verbose"},
        {{"--json", "import", "x.csv"}, kb::kExitUsage, "--json 只用于 search 和 stats"},
        {{"--db", dir.file("nowhere"), "stats"}, kb::kExitNoDatabase, "找不到数据库"},
        {{"--db", elsewhere.path(), "stats"}, kb::kExitNoDatabase, "不是 Quillet 数据库"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(run(c.args), c.exit) << c.message;
        EXPECT_NE(io.stderr_.find(c.message), std::string::npos) << io.stderr_;
        EXPECT_EQ(io.stdout_, "");
        if (c.exit == kb::kExitUsage) {
            // One line naming the mistake and where help is, not the whole help.
            EXPECT_EQ(std::count(io.stderr_.begin(), io.stderr_.end(), '\n'), 1) << io.stderr_;
            EXPECT_NE(io.stderr_.find("quillet-kb --help"), std::string::npos) << io.stderr_;
        }
    }
    EXPECT_EQ(run({"--help"}), kb::kExitOk);
    EXPECT_NE(io.stdout_.find("export-notes 文件"), std::string::npos);
    EXPECT_EQ(run({"--version"}), kb::kExitOk);
    EXPECT_EQ(io.stdout_, "quillet-kb " QUILLET_TEST_KB_VERSION "\n");
    // Nothing was created where no database was.
    EXPECT_FALSE(fileExists(dir.file("nowhere/quillet.db")));
}

// Runs each read-only command against each database file and compares the bytes before and after.
// Empty, text and foreign-SQLite files are refused with kExitNoDatabase, and the real database is
// read. The settings file beside the program must not be written either.
TEST_F(KbToolTest, ReadOnlyCommandsLeaveEveryFileAsItWas) {
    const std::string quillet = test::readBytes(dir.file("quillet.db"));
    const std::string settings = "[USER]\r\nshowtoday=0\r\n";
    test::writeBytes(dir.file("conf.dat"), settings);
    const struct {
        const char* name;
        std::string bytes;
        const char* message;
    } files[] = {
        {"empty.db", "", "是空文件，不是 Quillet 数据库"},
        {"text.db", "not a database at all, just some text", "不是 Quillet 数据库"},
        {"other.db", "", "不是 Quillet 数据库"}, // an SQLite database of another program
        {"quillet.db", quillet, nullptr},
    };
    {
        // other.db is created here as a real SQLite file with one unrelated table. The loop leaves
        // it as it is instead of overwriting it with empty bytes.
        auto other = SQLiteConn::open(dir.file("other.db"));
        other->runStatement("create table t(x)");
    }
    for (const auto& f : files) {
        SCOPED_TRACE(f.name);
        const std::string path = dir.file(f.name);
        if (std::string(f.name) != "other.db") {
            test::writeBytes(path, f.bytes);
        }
        const std::string before = test::readBytes(path);
        for (const std::vector<std::string>& command : {std::vector<std::string>{"search", "a"},
                                                        {"stats"},
                                                        {"--json", "stats"},
                                                        {"export", dir.file("out.xls")}}) {
            std::vector<std::string> args{"--db", path};
            args.insert(args.end(), command.begin(), command.end());
            const int code = run(args);
            if (f.message) {
                EXPECT_EQ(code, kb::kExitNoDatabase);
                EXPECT_NE(io.stderr_.find(f.message), std::string::npos) << io.stderr_;
                EXPECT_EQ(io.stdout_, "");
            } else {
                EXPECT_EQ(code, kb::kExitOk) << io.stderr_;
            }
            EXPECT_TRUE(test::readBytes(path) == before) << command[0] << " changed the file";
        }
    }
    EXPECT_EQ(test::readBytes(dir.file("conf.dat")), settings) << "no settings written";
    // Nor does an import turn an empty file into a database.
    EXPECT_EQ(run({"--db", dir.file("empty.db"), "import", fixture("kb_sample.csv")}),
              kb::kExitNoDatabase);
    EXPECT_EQ(test::readBytes(dir.file("empty.db")), "");
}

// "-" sends the export to standard output, byte for byte the same as the file, with the summary on
// standard error. No file named "-" is created. --json may follow the command name. Search prints
// one JSON object per line, and stats prints one object that starts with "categories".
TEST_F(KbToolTest, ExportToStandardOutputAndJsonForScripts) {
    ASSERT_EQ(run({"import", fixture("kb_sample.xlsx")}), kb::kExitOk) << io.stderr_;
    ASSERT_EQ(run({"export", dir.file("k.xls")}), kb::kExitOk);
    const std::string file = test::readBytes(dir.file("k.xls"));
    ASSERT_EQ(run({"export", "-"}), kb::kExitOk);
    EXPECT_TRUE(io.stdout_ == file) << "the same document, on standard output";
    EXPECT_NE(io.stderr_.find("已输出 8 条答案"), std::string::npos) << io.stderr_;
    EXPECT_FALSE(std::filesystem::exists(dir.file("-")));

    ASSERT_EQ(run({"search", "--json", "fahuo"}), kb::kExitOk);
    const std::size_t id = io.stdout_.find("{\"id\":");
    ASSERT_EQ(id, 0u) << io.stdout_;
    EXPECT_NE(
        io.stdout_.find(",\"question\":\"发货时间\",\"answer\":\"一般24小时内发货\\n节假日顺延\","
                        "\"categoryId\":"),
        std::string::npos)
        << io.stdout_;
    EXPECT_NE(io.stdout_.find(",\"category\":\"FAQ\"}\n"), std::string::npos) << io.stdout_;
    EXPECT_EQ(std::count(io.stdout_.begin(), io.stdout_.end(), '\n'), 1) << "one line per result";

    ASSERT_EQ(run({"--json", "stats"}), kb::kExitOk);
    EXPECT_EQ(io.stdout_.rfind("{\"categories\":", 0), 0u) << io.stdout_;
    EXPECT_NE(io.stdout_.find("\"answers\":8,"), std::string::npos) << io.stdout_;
    EXPECT_NE(io.stdout_.find("\"name\":\"售后服务\",\"answers\":5}"), std::string::npos)
        << io.stdout_;
    EXPECT_NE(io.stdout_.find("\"answersWithoutCategory\":0}\n"), std::string::npos);
}

} // namespace
} // namespace quillet
