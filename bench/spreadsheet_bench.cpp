// Import and export of spreadsheets: 10,000 and 100,000 rows, beside LibreOffice's conversion.
#include "platform/file.h"
#include "platform/text.h"
#include "store/data_store.h"
#include "store/knowledge_import.h"
#include "store/workbook_reader.h"
#include "store/xml_spreadsheet.h"
#include "support/xls_builder.h"

#include <benchmark/benchmark.h>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <zip.h>

namespace quillet {
namespace {

namespace fs = std::filesystem;

// A folder for the benchmark's files, removed at exit.
const fs::path& benchDir() {
    // The folder is made once on first call and removed at exit, errors ignored. Every generated
    // file and store for these benchmarks sits under it.
    static const struct Dir {
        fs::path path;
        Dir() {
            path = fs::temp_directory_path() /
                   ("quillet-bench-" +
                    std::to_string(std::chrono::steady_clock::now().time_since_epoch().count()));
            fs::create_directories(path);
        }
        ~Dir() {
            std::error_code ignored;
            fs::remove_all(path, ignored);
        }
    } dir;
    return dir.path;
}

// The items are numbered from 0. The text is the same question and answer as in the import
// benchmark, without the mixed kind.
std::string question(int i) {
    return "问题" + std::to_string(i) + "：如何办理退货和换货？";
}
std::string answer(int i) {
    return "答案" + std::to_string(i) +
           "：请在收到商品后七天内联系客服，说明订单号和原因，我们会在一个工作日内处理。";
}
// Twenty categories, 分类0 to 分类19, in turn.
std::string category(int i) {
    return "分类" + std::to_string(i % 20);
}

// A store over a fresh folder.
std::unique_ptr<DataStore> freshStore(const std::string& name) {
    // Each caller names its own subfolder, which is wiped so the store starts from an initialised,
    // empty database.
    const fs::path dir = benchDir() / name;
    fs::remove_all(dir);
    fs::create_directories(dir);
    DataStore::Options options;
    options.programDirectory = dir.string() + "/";
    auto store = std::make_unique<DataStore>(options);
    store->initialise();
    return store;
}

// An XML Spreadsheet 2003 file of `rows` items, written by our own export.
std::string xmlSpreadsheetOf(int rows) {
    // The name kb<rows>.xls holds XML Spreadsheet 2003 and stays apart from the binary
    // kb<rows>-biff.xls. An existing file is reused.
    const std::string path = (benchDir() / ("kb" + std::to_string(rows) + ".xls")).string();
    if (fileExists(path)) {
        return path;
    }
    auto store = freshStore("make-xml");
    SQLiteConn& conn = *store->connection();
    conn.runStatement("delete from T_Corvel_Knowledge_Info"); // the new store's sample answer
    // One transaction covers the categories and all rows, committed before the export reads them.
    SqlTransaction tx(conn);
    std::map<int, int> cates;
    // Maps category number 0 to 19 to the id the store gives it, so row i goes into cates[i % 20].
    for (int c = 0; c < 20; ++c) {
        cates[c] = store->addKnowledgeCategory(category(c), false);
    }
    SqlStatement insert = conn.compileStatement(
        "insert into T_Corvel_Knowledge_Info (CateId, Title, Content) values (?, ?, ?)");
    for (int i = 0; i < rows; ++i) {
        insert.bindInt(1, cates[i % 20]);
        insert.bindText(2, question(i));
        insert.bindText(3, answer(i));
        insert.runStatement();
    }
    insert.finish();
    tx.commit();
    // The program's own export writes the file, so reading it exercises the format the program
    // produces.
    exportKnowledgeBase(*store, path);
    return path;
}

// An .xlsx package of `rows` items laid out as Excel saves one: shared strings, deflated parts.
std::string xlsxOf(int rows) {
    const std::string path = (benchDir() / ("kb" + std::to_string(rows) + ".xlsx")).string();
    if (fileExists(path)) {
        return path;
    }
    const std::string ns = "http://schemas.openxmlformats.org/spreadsheetml/2006/main";
    const std::string rel = "http://schemas.openxmlformats.org/officeDocument/2006/relationships";
    // Unlike a bare package, the sheet and string table start with an XML declaration, as Excel
    // writes them.
    std::string sheet = "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>"
                        "<worksheet xmlns=\"" +
                        ns + "\"><sheetData>";
    std::string strings;
    int count = 0;
    // Appends a string to the table and returns the index it got, which the cell's <v> then
    // stores.
    const auto shared = [&](const std::string& text) {
        strings += "<si><t>" + text + "</t></si>";
        return count++;
    };
    const auto row = [&](int r, const std::string& a, const std::string& b, const std::string& c) {
        const std::string n = std::to_string(r);
        sheet += "<row r=\"" + n + "\"><c r=\"A" + n + "\" t=\"s\"><v>" +
                 std::to_string(shared(a)) + "</v></c><c r=\"B" + n + "\" t=\"s\"><v>" +
                 std::to_string(shared(b)) + "</v></c><c r=\"C" + n + "\" t=\"s\"><v>" +
                 std::to_string(shared(c)) + "</v></c></row>";
    };
    // Header in row 1, data in rows 2 to rows + 1, with item i in row i + 2.
    row(1, "问题", "答案", "分类");
    for (int i = 0; i < rows; ++i) {
        row(i + 2, question(i), answer(i), category(i));
    }
    sheet += "</sheetData></worksheet>";
    // The count attribute is every cell written, header included: 3 × (rows + 1), 30,003 for
    // 10,000 rows.
    const std::string sst =
        "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?><sst xmlns=\"" + ns +
        "\" count=\"" + std::to_string(count) + "\">" + strings + "</sst>";
    const std::pair<const char*, std::string> parts[] = {
        {"[Content_Types].xml",
         "<Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\"/>"},
        {"_rels/.rels",
         "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
         "<Relationship Id=\"rId1\" Type=\"" +
             rel +
             "/officeDocument\" Target=\"xl/workbook.xml\"/>"
             "</Relationships>"},
        {"xl/workbook.xml", "<workbook xmlns=\"" + ns + "\" xmlns:r=\"" + rel +
                                "\"><sheets><sheet name=\"S\" sheetId=\"1\" r:id=\"rId1\"/>"
                                "</sheets></workbook>"},
        {"xl/_rels/workbook.xml.rels",
         "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
         "<Relationship Id=\"rId1\" Type=\"" +
             rel +
             "/worksheet\" Target=\"worksheets/sheet1.xml\"/>"
             "<Relationship Id=\"rId2\" Type=\"" +
             rel +
             "/sharedStrings\" Target=\"sharedStrings.xml\"/>"
             "</Relationships>"},
        {"xl/worksheets/sheet1.xml", sheet},
        {"xl/sharedStrings.xml", sst},
    };
    // Each of the six parts goes into the zip as a deflated entry at level 6.
    zipFile zip = zipOpen64(path.c_str(), 0);
    for (const auto& [name, data] : parts) {
        zipOpenNewFileInZip(zip, name, nullptr, nullptr, 0, nullptr, 0, nullptr, Z_DEFLATED, 6);
        zipWriteInFileInZip(zip, data.data(), static_cast<unsigned>(data.size()));
        zipCloseFileInZip(zip);
    }
    zipClose(zip, nullptr);
    return path;
}

// An Excel 97-2003 workbook of `rows` items as Excel saves one: shared strings over CONTINUE
// records, LABELSST cells. (The builder lists at most 109 allocation sectors, about 7 MB.)
std::string xlsOf(int rows) {
    // The -biff suffix keeps this binary workbook apart from the XML Spreadsheet kb<rows>.xls.
    const std::string path = (benchDir() / ("kb" + std::to_string(rows) + "-biff.xls")).string();
    if (fileExists(path)) {
        return path;
    }
    namespace xls = test::xls;
    // Each cell's LABELSST takes strings.size() before the push, so the nth cell refers to the nth
    // shared string.
    std::vector<std::u16string> strings;
    std::string cells;
    const auto cell = [&](int r, int c, const std::string& text) {
        const std::u16string wide = fromUtf8(text);
        cells += xls::labelSst(r, c, static_cast<std::uint32_t>(strings.size()));
        strings.push_back(wide);
    };
    cell(0, 0, "问题");
    cell(0, 1, "答案");
    cell(0, 2, "分类");
    for (int i = 0; i < rows; ++i) {
        cell(i + 1, 0, question(i));
        cell(i + 1, 1, answer(i));
        cell(i + 1, 2, category(i));
    }
    // The whole file is built in memory, then written in one call.
    writeFileAtomically(path, xls::workbook(cells, xls::sst(strings)));
    return path;
}

// Reading the first sheet alone.
template <std::string (*Make)(int)> void BM_ReadSheet(benchmark::State& state) {
    // Make is one of the three file makers, so each instantiation reads one format. The file is
    // made before timing starts.
    const std::string path = Make(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        SheetCells cells;
        const WorkbookReadResult result = readFirstSheet(path, cells);
        // A read counts only if it succeeds and yields the header plus every data row, rows + 1 in
        // all.
        if (!result.ok() || cells.rowCount() != state.range(0) + 1) {
            state.SkipWithError("the workbook was not read");
            break;
        }
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

// The whole import into a fresh knowledge base: read, categories, pinyin, inserts, commit.
template <std::string (*Make)(int)> void BM_Import(benchmark::State& state) {
    // The same file maker serves the import, so the timed import reads the same file as the
    // read-only benchmark of that format.
    const std::string path = Make(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        state.PauseTiming();
        auto store = freshStore("import");
        StoreImportOwner owner(*store);
        state.ResumeTiming();
        // The import returns the number of rows stored, and anything but range(0) ends the loop as
        // a failure.
        if (importKnowledgeWorkbook(*store, path, owner) != state.range(0)) {
            state.SkipWithError("the import failed");
            break;
        }
        state.PauseTiming();
        // Closing the store stays outside the timing.
        store.reset();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

BENCHMARK_TEMPLATE(BM_ReadSheet, xlsxOf)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);
// The .xls runs use 25,000 as their larger size, not 100,000.
BENCHMARK_TEMPLATE(BM_ReadSheet, xlsOf)->Arg(10000)->Arg(25000)->Unit(benchmark::kMillisecond);
BENCHMARK_TEMPLATE(BM_ReadSheet, xmlSpreadsheetOf)
    ->Arg(10000)
    ->Arg(100000)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_TEMPLATE(BM_Import, xlsxOf)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK_TEMPLATE(BM_Import, xlsOf)->Arg(10000)->Arg(25000)->Unit(benchmark::kMillisecond);
BENCHMARK_TEMPLATE(BM_Import, xmlSpreadsheetOf)
    ->Arg(10000)
    ->Arg(100000)
    ->Unit(benchmark::kMillisecond);

void BM_ExportKnowledgeBase(benchmark::State& state) {
    // The store is filled once from the XML Spreadsheet file before the loop. Every iteration
    // exports the same knowledge base over the same export.xls.
    const std::string source = xmlSpreadsheetOf(static_cast<int>(state.range(0)));
    auto store = freshStore("export");
    StoreImportOwner owner(*store);
    importKnowledgeWorkbook(*store, source, owner);
    const std::string path = (benchDir() / "export.xls").string();
    for (auto _ : state) {
        // exportKnowledgeBase returns false on failure, which ends the loop.
        if (!exportKnowledgeBase(*store, path)) {
            state.SkipWithError("the export failed");
            break;
        }
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_ExportKnowledgeBase)->Arg(10000)->Unit(benchmark::kMillisecond);

// For comparison: LibreOffice (headless) turning the same .xlsx into CSV, start-up included.
void BM_LibreOfficeXlsxToCsv(benchmark::State& state) {
    if (std::system("command -v soffice >/dev/null 2>&1") != 0) {
        state.SkipWithError("LibreOffice (soffice) is not installed");
        return;
    }
    const std::string path = xlsxOf(static_cast<int>(state.range(0)));
    const fs::path out = benchDir() / "lo-out";
    // A profile under the bench folder keeps the conversions off the user's own LibreOffice
    // profile, and the shell quotes keep paths with spaces intact.
    const std::string profile = "file://" + (benchDir() / "lo-profile").string();
    const std::string command = "soffice -env:UserInstallation=" + profile +
                                " --headless --norestore --convert-to csv --outdir '" +
                                out.string() + "' '" + path + "' >/dev/null 2>&1";
    // The first start of a fresh profile sets the profile up: not part of a conversion.
    std::system(command.c_str());
    for (auto _ : state) {
        if (std::system(command.c_str()) != 0) {
            state.SkipWithError("LibreOffice failed");
            break;
        }
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
// Only the 10,000-row file is converted, timed by wall clock.
BENCHMARK(BM_LibreOfficeXlsxToCsv)->Arg(10000)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
} // namespace quillet
