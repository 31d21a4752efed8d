// quillet-kb's commands over the program's own store code: import, export, search, stats.
#include "kb_tool/kb_commands.h"

#include "kb_tool/file_reason.h"
#include "platform/file.h"
#include "store/data_store.h"
#include "store/knowledge_import.h"
#include "store/xlsx_writer.h"
#include "store/xml_spreadsheet.h"

#include <cstdio>
#include <exception>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>

#ifndef QUILLET_KB_VERSION
// Used only when the build gives no version.
#define QUILLET_KB_VERSION "0.0.0.0"
#endif

namespace quillet::kb {

std::string versionText() {
    return std::string("quillet-kb ") + QUILLET_KB_VERSION + "\n";
}

std::string usageText() {
    return "用法：quillet-kb [--db 路径] 命令 [参数]\n"
           "\n"
           "处理 Quillet 数据库（quillet.db）中的知识库。\n"
           "\n"
           "命令：\n"
           "  import 文件          导入表格第一个工作表中的问题和答案：第 1 行是标题行，\n"
           "                       之后每行第 1 到 3 列依次是问题、答案和分类\n"
           "                       （XML 表格 2003、.xlsx、.xls 或 .csv）；要么全部导入，\n"
           "                       要么什么都不导入\n"
           "  export 文件          把所有答案连同分类写成 Excel 文件（.xls；文件名以 .xlsx\n"
           "                       结尾时写成 .xlsx 工作簿）；文件写 - 时输出到标准输出\n"
           "  export-notes 文件    把所有客户备注写成 Excel 文件（.xls 或 .xlsx）；- 同上\n"
           "  search 关键词        列出问题、答案或拼音中含有关键词的答案\n"
           "                       （每行一条：编号、问题、答案，用制表符分隔）\n"
           "  stats                统计分类、答案、客户和备注的数量\n"
           "\n"
           "选项：\n"
           "  --db 路径            数据库文件，或存放 quillet.db 的文件夹\n"
           "                       （默认：本程序旁边的 quillet.db）\n"
           "  --json               search 和 stats 输出 JSON：search 每条结果一行一个对象\n"
           "                       （含分类），stats 输出一个对象\n"
           "  -h, --help           显示本说明\n"
           "  --version            显示版本\n"
           "\n"
           "search、stats 和 export 只读数据库，从不改动它。\n"
           "\n"
           "退出码：0 完成，1 命令没能完成，2 命令行有误，3 没有可用的数据库。\n";
}

namespace {

constexpr const char* kDatabaseName = "quillet.db";
constexpr const char* kProgram = "quillet-kb：";
constexpr const char* kSeeHelp = "用 quillet-kb --help 查看用法。\n";

// The outcome of parse. The first positional word is the command and every later one is an
// operand. A non-empty error means parsing stopped at that argument.
struct CommandLine {
    std::string database;
    std::string command;
    std::vector<std::string> operands;
    bool help = false;
    bool version = false;
    bool json = false;
    std::string error;
};

CommandLine parse(const std::vector<std::string>& args) {
    CommandLine line;
    bool optionsEnded = false;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        // A lone "-", an empty string and every word after "--" are positional. The first fills
        // command and each later one appends a new operand. For example, "export - x" gives
        // command "export" and operands "-" and "x".
        if (optionsEnded || a == "-" || a.empty() || a[0] != '-') {
            (line.command.empty() ? line.command : line.operands.emplace_back()) = a;
        } else if (a == "--") {
            optionsEnded = true;
        } else if (a == "-h" || a == "--help") {
            line.help = true;
        } else if (a == "--version") {
            line.version = true;
        } else if (a == "--json") {
            line.json = true;
        } else if (a == "--db") {
            if (i + 1 >= args.size()) {
                line.error = "--db 后面要跟数据库的路径";
                return line;
            }
            // Takes the next argument as the path even if it starts with "-".
            line.database = args[++i];
        } else if (a.rfind("--db=", 0) == 0) {
            // Drops the five characters of "--db=", so "--db=data" gives "data".
            line.database = a.substr(5);
        } else if (!line.command.empty() && line.command == "search" && line.operands.empty()) {
            line.operands.push_back(a); // a keyword may begin with "-"
        } else {
            line.error = "不认识的选项 " + a;
            return line;
        }
    }
    return line;
}

bool endsWithSeparator(const std::string& path) {
    return !path.empty() && (path.back() == '/' || path.back() == '\\');
}

// Splits at either separator, so "C:\\x/y.db" gives "y.db"; a path with no separator is returned
// whole.
std::string fileNameOf(const std::string& path) {
    const std::size_t slash = path.find_last_of("/\\");
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string inQuotes(const std::string& path) {
    return "“" + path + "”";
}

// What the first bytes of a file say: an SQLite database starts with this header.
constexpr char kSqliteHeader[] = "SQLite format 3";

// Why the file at `path` is no Quillet database, or empty when it may be one. Reads only.
std::string databaseProblem(const std::string& path) {
    // Opened through u8path so that UTF-8 names work on Windows too.
    std::ifstream in(std::filesystem::u8path(path), std::ios::binary);
    if (!in) {
        return "打不开数据库 " + inQuotes(path) + "：" + readProblem(path);
    }
    // Reads at most 100 bytes, the size of an SQLite file header. A shorter file cannot hold a
    // full header and is rejected below.
    std::string bytes(100, '\0');
    in.read(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    bytes.resize(static_cast<std::size_t>(in.gcount()));
    if (bytes.empty()) {
        return inQuotes(path) + " 是空文件，不是 Quillet 数据库";
    }
    if (bytes.size() < 100 ||
        bytes.compare(0, sizeof kSqliteHeader, kSqliteHeader, sizeof kSqliteHeader) != 0) {
        return inQuotes(path) + " 不是 Quillet 数据库";
    }
    return {};
}

// The store over an existing Quillet database; null (with the reason told) when there is
// none. A read-only store can change nothing in the file.
std::unique_ptr<DataStore> openStore(const std::string& option, const std::string& programDir,
                                     bool readOnly, Console& console) {
    std::string path;
    std::error_code ec;
    // Without --db the database is quillet.db beside the program; programDir already ends with its
    // separator.
    if (option.empty()) {
        path = programDir + kDatabaseName;
    } else if (std::filesystem::is_directory(std::filesystem::u8path(option), ec)) {
        // A folder gets "/" appended unless it already ends with a separator. "data" gives
        // "data/quillet.db" and "D:\\db\\" gives "D:\\db\\quillet.db".
        path = option + (endsWithSeparator(option) ? "" : "/") + kDatabaseName;
    } else {
        path = option; // any database file, whatever its name
    }
    // The hint to use --db is added only when no --db was given.
    if (!fileExists(path)) {
        console.err(kProgram + std::string("找不到数据库 ") + inQuotes(path) +
                    (option.empty() ? "，请用 --db 指定。\n" : "。\n"));
        return nullptr;
    }
    // The header check runs before any store is built, so a non-SQLite file is turned away without
    // being opened as a database.
    if (const std::string problem = databaseProblem(path); !problem.empty()) {
        console.err(kProgram + problem + "。\n");
        return nullptr;
    }
    DataStore::Options options;
    // The directory part of the path, including its trailing separator: "data/quillet.db" gives
    // "data/", and a bare "x.db" gives "".
    options.programDirectory = path.substr(0, path.size() - fileNameOf(path).size());
    options.databasePath = path;
    options.readOnly = readOnly;
    auto store = std::make_unique<DataStore>(options);
    SQLiteConn* conn = store->openDatabase() ? store->connection() : nullptr;
    // The knowledge table is what separates a Quillet database from other SQLite files. On failure
    // the store is dropped and the caller gets null.
    if (!conn || !conn->hasTable("T_Corvel_Knowledge_Info")) {
        console.err(kProgram + inQuotes(path) + " 不是 Quillet 数据库。\n");
        return nullptr;
    }
    return store;
}

// A bar on standard error, redrawn when the percentage changes.
class ProgressBar {
public:
    explicit ProgressBar(Console& console) : console_(console) {}
    // Ends the bar's line only if something was drawn, so that the next message starts on a fresh
    // line.
    ~ProgressBar() {
        if (drawn_) {
            console_.err("\n");
        }
    }
    ProgressBar(const ProgressBar&) = delete;
    ProgressBar& operator=(const ProgressBar&) = delete;

    // A total of zero or less draws nothing.
    void show(int done, int total) {
        if (total <= 0) {
            return;
        }
        // 100LL keeps 100 * done from overflowing int on large counts. Example: done 7 of total 40
        // gives 700 / 40 = 17 percent.
        const int percent = static_cast<int>(100LL * done / total);
        // Redraws only when the whole percentage changes, which is at most about 101 writes per
        // import.
        if (percent == percent_) {
            return;
        }
        percent_ = percent;
        constexpr int kWidth = 30;
        // At 17 percent, 17 * 30 / 100 = 5 '#' and 25 '.'.
        const int filled = percent * kWidth / 100;
        drawn_ = true;
        // The leading '\r' returns to the start of the line, so each draw overwrites the one
        // before.
        console_.err("\r[" + std::string(static_cast<std::size_t>(filled), '#') +
                     std::string(static_cast<std::size_t>(kWidth - filled), '.') + "] " +
                     std::to_string(percent) + "%  " + std::to_string(done) + " / " +
                     std::to_string(total) + " 行");
    }

private:
    Console& console_;
    // Starts at -1 so that the very first call draws, even at 0 percent.
    int percent_ = -1;
    bool drawn_ = false;
};

// Why a workbook could not be imported, said once.
std::string importProblem(const ImportReport& report, const std::string& file) {
    const std::string detail =
        report.workbook.detail.empty() ? std::string() : "（" + report.workbook.detail + "）";
    // Import-level failures are answered first. Unreadable falls through to the workbook's own
    // error.
    switch (report.failure) {
    case ImportFailure::None:
        return {};
    case ImportFailure::DatabaseError:
        return "数据库拒绝了导入" +
               (report.detail.empty() ? std::string() : "（" + report.detail + "）");
    case ImportFailure::Cancelled:
        return "导入被取消了";
    case ImportFailure::Unreadable:
        break;
    }
    switch (report.workbook.error) {
    case WorkbookError::None:
        return {};
    case WorkbookError::CannotOpen:
        return readProblem(file);
    case WorkbookError::EmptyFile:
        return "文件是空的";
    case WorkbookError::UnknownType:
        return "不是能读的表格文件（可以导入 XML 表格 2003、.xlsx、.xls 和 .csv）";
    case WorkbookError::Damaged:
        return "文件已损坏" + detail;
    case WorkbookError::PasswordProtected:
        return "文件有密码保护，请先在 Excel 里去掉密码";
    case WorkbookError::UnsupportedEncoding:
        return "文字编码既不是 UTF-8 也不是 GBK";
    case WorkbookError::TooLarge:
        return "文件太大" + detail;
    // Any other workbook error is worded by describeWorkbookError.
    default:
        return describeWorkbookError(report.workbook);
    }
}

int importCommand(DataStore& store, const std::string& file, Console& console) {
    // The database starts as the program starts it: rows without a category then fall into
    // "默认分类", not into whichever category the import made first.
    store.ensureDefaultCategory();
    StoreImportOwner owner(store);
    std::unique_ptr<ProgressBar> bar;
    // The bar is made only when standard error is a terminal, so redirected logs never receive
    // carriage-return redraws.
    if (console.errIsTerminal()) {
        bar = std::make_unique<ProgressBar>(console);
        // The callback captures bar by reference and always returns true. bar stays alive until
        // after importKnowledgeWorkbook returns.
        owner.setProgress([&](int done, int total) {
            bar->show(done, total);
            return true;
        });
    }
    ImportReport report;
    const int n = importKnowledgeWorkbook(store, file, owner, &report);
    // Destroys the bar, which ends its line, before the result message is written.
    bar.reset();
    // A negative count means failure, and the whole import was left out, as the message says.
    if (n < 0) {
        console.err(kProgram + std::string("没能导入 ") + inQuotes(file) + "：" +
                    importProblem(report, file) + "。什么都没有导入。\n");
        return kExitFailed;
    }
    std::string line = "已从 " + inQuotes(file) + " 导入 " + std::to_string(n) + " 行";
    if (owner.categoriesCreated() > 0) {
        line += "（新建了 " + std::to_string(owner.categoriesCreated()) + " 个分类）";
    }
    // When nothing was imported, says whether the first sheet had no rows below its heading or the
    // file had no sheet at all.
    if (n == 0) {
        line += report.workbook.hasSheet ? "；第一个工作表在标题行下面没有内容"
                                         : "；这个表格没有工作表";
    }
    console.out(line + "。\n");
    return kExitOk;
}

int exportCommand(DataStore& store, const std::string& file, bool notes, Console& console) {
    // Dereferenced without a check because openStore returns a store only when its connection
    // exists.
    SQLiteConn& conn = *store.connection();
    SqlQuery query = conn.database().runQuery(notes ? kNotesExportSql : kKnowledgeExportSql);
    // The export follows the file name: .xlsx gives a workbook, anything else (and standard
    // output) the XML Spreadsheet document.
    const bool xlsx = file != "-" && exportFormatFor(file) == ExportFormat::Xlsx;
    const std::vector<std::string>& headings =
        notes ? kNotesExportHeadings : kKnowledgeExportHeadings;
    const std::vector<std::string>& columns = notes ? kNotesExportColumns : kKnowledgeExportColumns;
    const std::string document = xlsx ? xlsxWorkbook(query, headings, columns)
                                      : xmlSpreadsheetDocument(query, headings, columns);
    // The row count comes from a second query that wraps the same export SQL as a subquery.
    const int rows = conn.runScalar(std::string("select count(*) from (") +
                                    (notes ? kNotesExportSql : kKnowledgeExportSql) + ")");
    const std::string what = notes ? " 条备注" : " 条答案";
    // For "-" the document goes out as raw bytes and the count goes to standard error, so standard
    // output holds only the document.
    if (file == "-") {
        console.outBytes(document);
        console.err("已输出 " + std::to_string(rows) + what + "。\n");
        return kExitOk;
    }
    // When writing fails, writeProblem probes the target afterwards to word the reason.
    if (!writeFileAtomically(file, document)) {
        console.err(kProgram + std::string("没能写入 ") + inQuotes(file) + "：" +
                    writeProblem(file) + "。\n");
        return kExitFailed;
    }
    console.out("已把 " + std::to_string(rows) + what + "写入 " + inQuotes(file) + "。\n");
    return kExitOk;
}

// Appends `text` with tabs, line breaks and backslashes escaped, so that one answer stays on
// one line. Runs without such characters are appended whole.
void appendEscaped(std::string& out, const std::string& text) {
    // Example: "a<TAB>b\\c" becomes "a\\tb\\\\c". Backslashes are escaped too, so an escape can
    // always be told from the text.
    std::size_t from = 0;
    for (;;) {
        const std::size_t at = text.find_first_of("\\\t\n\r", from);
        out.append(text, from, at == std::string::npos ? std::string::npos : at - from);
        if (at == std::string::npos) {
            return;
        }
        switch (text[at]) {
        case '\\':
            out += "\\\\";
            break;
        case '\t':
            out += "\\t";
            break;
        case '\n':
            out += "\\n";
            break;
        // Only '\r' can reach this case.
        default:
            out += "\\r";
            break;
        }
        from = at + 1;
    }
}

// Appends a JSON string: quotes, backslashes and control characters escaped, runs appended
// whole. The text is UTF-8 and stays so.
void appendJsonString(std::string& out, const std::string& text) {
    // Bytes of 0x20 and above, other than quote and backslash, pass through; this includes every
    // byte of multibyte UTF-8.
    static constexpr char kHex[] = "0123456789abcdef";
    out += '"';
    std::size_t from = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        if (c >= 0x20 && c != '"' && c != '\\') {
            continue;
        }
        out.append(text, from, i - from);
        from = i + 1;
        switch (c) {
        case '"':
            out += "\\\"";
            break;
        case '\\':
            out += "\\\\";
            break;
        case '\n':
            out += "\\n";
            break;
        case '\r':
            out += "\\r";
            break;
        case '\t':
            out += "\\t";
            break;
        default:
            out += "\\u00";
            out += kHex[c >> 4];
            out += kHex[c & 0xF];
        }
    }
    // Appends the run after the last escaped byte, or the whole text if nothing needed escaping.
    out.append(text, from, std::string::npos);
    out += '"';
}

struct Category {
    int id = 0;
    std::string name;
};

// Every answer's category (id and name; an empty name when the category is gone).
std::map<int, Category> categoriesOfAnswers(SQLiteConn& conn) {
    std::map<int, Category> result;
    // The left join keeps answers whose category row is gone; their name comes back as ''.
    SqlQuery q = conn.runQuery(
        "select KnowledgeId as Id, T_Corvel_Knowledge_Info.CateId as CateId, "
        "ifnull(T_Corvel_Knowledge_Cate.Name, '') as Name from T_Corvel_Knowledge_Info "
        "left join T_Corvel_Knowledge_Cate on T_Corvel_Knowledge_Cate.CateId = "
        "T_Corvel_Knowledge_Info.CateId");
    for (; !q.atEnd(); q.advance()) {
        // Keyed by answer id; a repeated id keeps its last row.
        result[q.intField("Id")] = Category{q.intField("CateId"), q.textField("Name")};
    }
    return result;
}

int searchCommand(DataStore& store, const std::string& keyword, bool json, Console& console) {
    std::vector<OneClickReply> found;
    store.searchKnowledge(keyword, found);
    std::string text;
    // Reserves about 64 bytes per result as a rough starting size.
    text.reserve(found.size() * 64);
    if (json) {
        const std::map<int, Category> categories = categoriesOfAnswers(*store.connection());
        for (const OneClickReply& r : found) {
            // An answer missing from the map gets "categoryId":null and an empty category.
            const auto c = categories.find(r.knowledgeId);
            text += "{\"id\":" + std::to_string(r.knowledgeId) + ",\"question\":";
            appendJsonString(text, r.title);
            text += ",\"answer\":";
            appendJsonString(text, r.content);
            text += ",\"categoryId\":" +
                    (c == categories.end() ? std::string("null") : std::to_string(c->second.id)) +
                    ",\"category\":";
            appendJsonString(text, c == categories.end() ? std::string() : c->second.name);
            text += "}\n";
        }
    } else {
        for (const OneClickReply& r : found) {
            text += std::to_string(r.knowledgeId);
            text += '\t';
            appendEscaped(text, r.title);
            text += '\t';
            appendEscaped(text, r.content);
            text += '\n';
        }
    }
    // Results go to standard output and the count to standard error, so piped output contains only
    // results.
    console.out(text);
    console.err("找到 " + std::to_string(found.size()) + " 条答案。\n");
    return kExitOk;
}

int statsCommand(DataStore& store, bool json, Console& console) {
    SQLiteConn& conn = *store.connection();
    const auto count = [&](const char* sql) { return conn.runScalar(sql); };
    // One table feeds both outputs: the key names the JSON field, and the label is padded so the
    // text values line up.
    const struct {
        const char* key;
        const char* label;
        int value;
    } totals[] = {
        {"categories", "分类：      ", count("select count(*) from T_Corvel_Knowledge_Cate")},
        {"answers", "答案：      ", count("select count(*) from T_Corvel_Knowledge_Info")},
        {"oneClickAnswers", "一键回复：  ",
         count("select count(*) from T_Corvel_Knowledge_Info where importantType = 1")},
        {"customers", "客户：      ", count("select count(*) from T_Corvel_Customer_Info")},
        {"notes", "备注：      ", count("select count(*) from T_Corvel_Note_Info")},
        {"remindersPending", "待提醒：    ",
         count("select count(*) from T_Corvel_Note_Info where NotifyDateTime is not "
               "null and NotifyDateTime <> '' and ifnull(FinishedFlag, 0) = 0")},
    };
    struct Row {
        int id;
        std::string name;
        int answers;
    };
    std::vector<Row> rows;
    // The left join keeps categories without answers; count(KnowledgeId) skips the null side, so
    // these show 0.
    SqlQuery q = conn.runQuery(
        "select T_Corvel_Knowledge_Cate.CateId as Id, T_Corvel_Knowledge_Cate.Name as Name, "
        "count(KnowledgeId) as Answers from T_Corvel_Knowledge_Cate left join "
        "T_Corvel_Knowledge_Info on T_Corvel_Knowledge_Info.CateId = "
        "T_Corvel_Knowledge_Cate.CateId "
        "group by T_Corvel_Knowledge_Cate.CateId order by T_Corvel_Knowledge_Cate.CateId");
    for (; !q.atEnd(); q.advance()) {
        rows.push_back({q.intField("Id"), q.textField("Name"), q.intField("Answers")});
    }
    // Answers whose CateId matches no existing category.
    const int orphans = conn.runScalar(
        "select count(*) from T_Corvel_Knowledge_Info where CateId not in (select CateId from "
        "T_Corvel_Knowledge_Cate)");

    std::string text;
    if (json) {
        text = "{";
        // Every total ends with a comma because "byCategory" always follows.
        for (const auto& t : totals) {
            text += "\"" + std::string(t.key) + "\":" + std::to_string(t.value) + ",";
        }
        text += "\"byCategory\":[";
        for (std::size_t i = 0; i < rows.size(); ++i) {
            // Puts a comma before every category object except the first.
            text += (i ? ",{\"id\":" : "{\"id\":") + std::to_string(rows[i].id) + ",\"name\":";
            appendJsonString(text, rows[i].name);
            text += ",\"answers\":" + std::to_string(rows[i].answers) + "}";
        }
        text += "],\"answersWithoutCategory\":" + std::to_string(orphans) + "}\n";
    } else {
        for (const auto& t : totals) {
            text += std::string(t.label) + std::to_string(t.value) + "\n";
        }
        text += "\n各分类的答案数：\n";
        for (const Row& r : rows) {
            text += "  " + std::to_string(r.answers) + "\t" + r.name + " (" + std::to_string(r.id) +
                    ")\n";
        }
        // The line for answers outside any category is printed only when there are some.
        if (orphans > 0) {
            text += "  " + std::to_string(orphans) + "\t（不在任何现有分类中）\n";
        }
    }
    console.out(text);
    return kExitOk;
}

int usageError(Console& console, const std::string& message) {
    console.err(kProgram + message + "。" + kSeeHelp);
    return kExitUsage;
}

int runCommand(const CommandLine& line, const std::string& programDirectory, Console& console) {
    // One row per command: its exact operand count, the name used in the error message, whether
    // the store opens read-only, and whether --json is allowed.
    struct Known {
        const char* name;
        std::size_t operands;
        const char* operandName;
        bool readOnly;
        bool json;
    };
    static const Known commands[] = {{"import", 1, "要导入的文件", false, false},
                                     {"export", 1, "要写入的文件（或 -）", true, false},
                                     {"export-notes", 1, "要写入的文件（或 -）", true, false},
                                     {"search", 1, "关键词", true, true},
                                     {"stats", 0, "", true, true}};
    const Known* known = nullptr;
    // Command names are unique, so at most one row matches.
    for (const Known& k : commands) {
        if (line.command == k.name) {
            known = &k;
        }
    }
    if (!known) {
        return usageError(console, "不认识的命令 “" + line.command + "”");
    }
    // The operand count must match exactly: "stats x" and a bare "import" are both usage errors.
    if (line.operands.size() != known->operands) {
        return usageError(console, line.command +
                                       (known->operands == 0
                                            ? std::string(" 不带参数")
                                            : std::string(" 需要一个参数：") + known->operandName));
    }
    // All usage checks run before the database is opened, so a wrong command line never touches
    // the file.
    if (line.json && !known->json) {
        return usageError(console, "--json 只用于 search 和 stats");
    }
    // Import is the only command that opens the store writable.
    std::unique_ptr<DataStore> store =
        openStore(line.database, programDirectory, known->readOnly, console);
    if (!store) {
        return kExitNoDatabase;
    }
    if (line.command == "import") {
        return importCommand(*store, line.operands[0], console);
    }
    if (line.command == "export" || line.command == "export-notes") {
        return exportCommand(*store, line.operands[0], line.command == "export-notes", console);
    }
    if (line.command == "search") {
        return searchCommand(*store, line.operands[0], line.json, console);
    }
    // Stats is the only known command left at this point.
    return statsCommand(*store, line.json, console);
}

} // namespace

int run(const std::vector<std::string>& args, const std::string& programDirectory,
        Console& console) {
    // The order matters: a parse error wins over --help, and --help wins over --version and over
    // an unknown command. So "--help bogus" prints the usage text, while "--help --bogus" is an
    // error.
    const CommandLine line = parse(args);
    if (!line.error.empty()) {
        return usageError(console, line.error);
    }
    if (line.help) {
        console.out(usageText());
        return kExitOk;
    }
    if (line.version) {
        console.out(versionText());
        return kExitOk;
    }
    if (line.command.empty()) {
        return usageError(console, "没有给出命令");
    }
    // Exceptions thrown by the store code become exit code 1 with their message, instead of ending
    // the process.
    try {
        return runCommand(line, programDirectory, console);
    } catch (const std::exception& e) {
        console.err(kProgram + std::string("意外的错误：") + e.what() + "\n");
        return kExitFailed;
    }
}

} // namespace quillet::kb
