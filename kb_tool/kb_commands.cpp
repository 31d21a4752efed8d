// quillet-kb's commands over the program's own store code: import, export, search, stats.
#include "kb_tool/kb_commands.h"

#include "platform/file.h"
#include "store/data_store.h"
#include "store/knowledge_import.h"
#include "store/xlsx_writer.h"
#include "store/xml_spreadsheet.h"

#include <filesystem>
#include <chrono>
#include <exception>
#include <memory>

namespace quillet::kb {

std::string usageText() {
    return "Usage: quillet-kb [--db PATH] COMMAND [ARGUMENT]\n"
           "\n"
           "Works on the knowledge base of a Quillet database (quillet.db).\n"
           "\n"
           "Commands:\n"
           "  import FILE        add the questions and answers of a workbook's first sheet:\n"
           "                     row 1 is the heading row, then question, answer and category\n"
           "                     in columns 1 to 3 (XML Spreadsheet 2003, .xlsx, .xls or .csv);\n"
           "                     all rows or none are imported\n"
           "  export FILE        write every answer with its category as an Excel file (.xls, or\n"
           "                     a workbook when FILE ends in .xlsx)\n"
           "  export-notes FILE  write every customer note as an Excel file (.xls)\n"
           "  search KEYWORD     list the answers whose question, answer or pinyin holds KEYWORD\n"
           "                     (one per line: id, question, answer, separated by tabs)\n"
           "  stats              count categories, answers, customers and notes\n"
           "\n"
           "Options:\n"
           "  --db PATH          the database file, or the folder that holds quillet.db\n"
           "                     (default: the quillet.db beside this program)\n"
           "  -h, --help         show this text\n"
           "\n"
           "Exit codes: 0 done, 1 the command failed, 2 wrong command line,\n"
           "3 no usable database.\n";
}

namespace {

constexpr const char* kDatabaseName = "quillet.db";

struct CommandLine {
    std::string database;
    std::string command;
    std::vector<std::string> operands;
    bool help = false;
    std::string error;
};

CommandLine parse(const std::vector<std::string>& args) {
    CommandLine line;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        if (a == "-h" || a == "--help") {
            line.help = true;
        } else if (a == "--db") {
            if (i + 1 >= args.size()) {
                line.error = "--db needs a path";
                return line;
            }
            line.database = args[++i];
        } else if (a.rfind("--db=", 0) == 0) {
            line.database = a.substr(5);
        } else if (a.size() > 1 && a[0] == '-' && line.command.empty()) {
            line.error = "unknown option " + a;
            return line;
        } else if (line.command.empty()) {
            line.command = a;
        } else {
            line.operands.push_back(a);
        }
    }
    return line;
}

bool endsWithSeparator(const std::string& path) {
    return !path.empty() && (path.back() == '/' || path.back() == '\\');
}

std::string fileNameOf(const std::string& path) {
    const std::size_t slash = path.find_last_of("/\\");
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// The store over an existing database; null (with the reason told) when there is none.
std::unique_ptr<DataStore> openStore(const std::string& option, const std::string& programDir,
                                     Console& console) {
    std::string path;
    std::error_code ec;
    if (option.empty()) {
        path = programDir + kDatabaseName;
    } else if (std::filesystem::is_directory(std::filesystem::u8path(option), ec)) {
        path = option + (endsWithSeparator(option) ? "" : "/") + kDatabaseName;
    } else {
        path = option; // any database file, whatever its name
    }
    if (!fileExists(path)) {
        console.err("quillet-kb: no database at " + path +
                    (option.empty() ? " (name one with --db)\n" : "\n"));
        return nullptr;
    }
    DataStore::Options options;
    options.programDirectory = path.substr(0, path.size() - fileNameOf(path).size());
    options.databasePath = path;
    auto store = std::make_unique<DataStore>(options);
    SQLiteConn* conn = store->openDatabase() ? store->connection() : nullptr;
    if (!conn || !conn->hasTable("T_Corvel_Knowledge_Info")) {
        console.err("quillet-kb: " + path + " is not a Quillet database\n");
        return nullptr;
    }
    return store;
}

// A bar on standard error, redrawn when the percentage changes.
class ProgressBar {
public:
    explicit ProgressBar(Console& console) : console_(console) {}
    ~ProgressBar() {
        if (drawn_) {
            console_.err("\n");
        }
    }
    ProgressBar(const ProgressBar&) = delete;
    ProgressBar& operator=(const ProgressBar&) = delete;

    void show(int done, int total) {
        if (total <= 0) {
            return;
        }
        const int percent = static_cast<int>(100LL * done / total);
        if (percent == percent_) {
            return;
        }
        percent_ = percent;
        constexpr int kWidth = 30;
        const int filled = percent * kWidth / 100;
        drawn_ = true;
        console_.err("\r[" + std::string(static_cast<std::size_t>(filled), '#') +
                     std::string(static_cast<std::size_t>(kWidth - filled), '.') + "] " +
                     std::to_string(percent) + "%  " + std::to_string(done) + " / " +
                     std::to_string(total) + " rows");
    }

private:
    Console& console_;
    int percent_ = -1;
    bool drawn_ = false;
};

int importCommand(DataStore& store, const std::string& file, Console& console) {
    // The database starts as the program starts it: rows without a category then fall into
    // "默认分类", not into whichever category the import made first.
    store.ensureDefaultCategory();
    StoreImportOwner owner(store);
    std::unique_ptr<ProgressBar> bar;
    if (console.errIsTerminal()) {
        bar = std::make_unique<ProgressBar>(console);
        owner.setProgress([&](int done, int total) {
            bar->show(done, total);
            return true;
        });
    }
    ImportReport report;
    const int n = importKnowledgeWorkbook(store, file, owner, &report);
    bar.reset();
    if (n < 0) {
        console.err("quillet-kb: cannot import " + file + ": " + report.message() +
                    ". Nothing was imported.\n");
        return kExitFailed;
    }
    std::string line =
        "Imported " + std::to_string(n) + (n == 1 ? " row" : " rows") + " from " + file;
    if (owner.categoriesCreated() > 0) {
        line += " (" + std::to_string(owner.categoriesCreated()) + " new " +
                (owner.categoriesCreated() == 1 ? "category" : "categories") + ")";
    }
    if (n == 0) {
        line += report.workbook.hasSheet ? "; the first sheet has no rows below its heading"
                                         : "; the workbook has no sheet";
    }
    console.out(line + ".\n");
    return kExitOk;
}

int exportCommand(DataStore& store, const std::string& file, bool notes, Console& console) {
    // The knowledge export follows the file name: .xlsx gives a workbook, anything else the
    // XML Spreadsheet document.
    const bool written = notes ? exportNotes(store, file) : exportKnowledgeBaseAs(store, file);
    if (!written) {
        console.err("quillet-kb: cannot write " + file + "\n");
        return kExitFailed;
    }
    const int rows =
        store.connection()->runScalar(std::string("select count(*) from (") +
                                      (notes ? kNotesExportSql : kKnowledgeExportSql) + ")");
    console.out("Exported " + std::to_string(rows) + (notes ? " notes" : " answers") + " to " +
                file + ".\n");
    return kExitOk;
}

// Tabs and line breaks inside a field would break the one-line-per-answer output.
std::string escaped(const std::string& text) {
    std::string out;
    out.reserve(text.size());
    for (const char c : text) {
        switch (c) {
        case '\\':
            out += "\\\\";
            break;
        case '\t':
            out += "\\t";
            break;
        case '\n':
            out += "\\n";
            break;
        case '\r':
            out += "\\r";
            break;
        default:
            out += c;
        }
    }
    return out;
}

int searchCommand(DataStore& store, const std::string& keyword, Console& console) {
    std::vector<OneClickReply> found;
    store.searchKnowledge(keyword, found);
    std::string text;
    for (const OneClickReply& r : found) {
        text += std::to_string(r.knowledgeId) + "\t" + escaped(r.title) + "\t" +
                escaped(r.content) + "\n";
    }
    console.out(text);
    console.err(std::to_string(found.size()) + (found.size() == 1 ? " answer" : " answers") +
                " found.\n");
    return kExitOk;
}

int statsCommand(DataStore& store, Console& console) {
    SQLiteConn& conn = *store.connection();
    const auto count = [&](const char* sql) { return std::to_string(conn.runScalar(sql)); };
    std::string text =
        "Categories:        " + count("select count(*) from T_Corvel_Knowledge_Cate") +
        "\nAnswers:           " + count("select count(*) from T_Corvel_Knowledge_Info") +
        "\nOne-click answers: " +
        count("select count(*) from T_Corvel_Knowledge_Info where importantType = 1") +
        "\nCustomers:         " + count("select count(*) from T_Corvel_Customer_Info") +
        "\nNotes:             " + count("select count(*) from T_Corvel_Note_Info") +
        "\nReminders pending: " +
        count("select count(*) from T_Corvel_Note_Info where NotifyDateTime is not "
              "null and NotifyDateTime <> '' and ifnull(FinishedFlag, 0) = 0") +
        "\n\nAnswers by category:\n";
    SqlQuery q = conn.runQuery(
        "select T_Corvel_Knowledge_Cate.CateId as Id, T_Corvel_Knowledge_Cate.Name as Name, "
        "count(KnowledgeId) as Answers from T_Corvel_Knowledge_Cate left join "
        "T_Corvel_Knowledge_Info on T_Corvel_Knowledge_Info.CateId = "
        "T_Corvel_Knowledge_Cate.CateId "
        "group by T_Corvel_Knowledge_Cate.CateId order by T_Corvel_Knowledge_Cate.CateId");
    for (; !q.atEnd(); q.advance()) {
        text += "  " + std::to_string(q.intField("Answers")) + "\t" + q.textField("Name") + " (" +
                std::to_string(q.intField("Id")) + ")\n";
    }
    const int orphans = conn.runScalar(
        "select count(*) from T_Corvel_Knowledge_Info where CateId not in (select CateId from "
        "T_Corvel_Knowledge_Cate)");
    if (orphans > 0) {
        text += "  " + std::to_string(orphans) + "\t(in no existing category)\n";
    }
    console.out(text);
    return kExitOk;
}

int runCommand(const CommandLine& line, const std::string& programDirectory, Console& console) {
    struct Known {
        const char* name;
        std::size_t operands;
        const char* operandName;
    };
    static const Known commands[] = {{"import", 1, "FILE"},
                                     {"export", 1, "FILE"},
                                     {"export-notes", 1, "FILE"},
                                     {"search", 1, "KEYWORD"},
                                     {"stats", 0, ""}};
    const Known* known = nullptr;
    for (const Known& k : commands) {
        if (line.command == k.name) {
            known = &k;
        }
    }
    if (!known) {
        console.err("quillet-kb: unknown command \"" + line.command + "\"\n\n" + usageText());
        return kExitUsage;
    }
    if (line.operands.size() != known->operands) {
        console.err("quillet-kb: " + line.command +
                    (known->operands == 0 ? " takes no argument"
                                          : std::string(" needs one ") + known->operandName) +
                    "\n\n" + usageText());
        return kExitUsage;
    }
    std::unique_ptr<DataStore> store = openStore(line.database, programDirectory, console);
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
        return searchCommand(*store, line.operands[0], console);
    }
    return statsCommand(*store, console);
}

} // namespace

int run(const std::vector<std::string>& args, const std::string& programDirectory,
        Console& console) {
    const CommandLine line = parse(args);
    if (line.help) {
        console.out(usageText());
        return kExitOk;
    }
    if (!line.error.empty()) {
        console.err("quillet-kb: " + line.error + "\n\n" + usageText());
        return kExitUsage;
    }
    if (line.command.empty()) {
        console.err(usageText());
        return kExitUsage;
    }
    try {
        return runCommand(line, programDirectory, console);
    } catch (const std::exception& e) {
        console.err(std::string("quillet-kb: unexpected failure: ") + e.what() + "\n");
        return kExitFailed;
    }
}

} // namespace quillet::kb
