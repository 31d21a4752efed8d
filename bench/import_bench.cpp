// The knowledge-base import at 10,000 and 100,000 rows for Chinese text and for text that GBK
// cannot hold, side by side with LibreOffice's headless conversion of the same files.
#include "store/data_store.h"
#include "store/knowledge_import.h"

#include <benchmark/benchmark.h>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <zip.h>

namespace quillet {
namespace {

namespace fs = std::filesystem;

// Returns one folder per run, made on first call by a function-local static and removed with
// everything in it at program exit. Generated workbooks, the store folder and LibreOffice's output
// and profile all live under it.
const fs::path& folder() {
    static const struct Dir {
        fs::path path;
        Dir() {
            // The steady_clock tick count in the name gives each run its own folder.
            path = fs::temp_directory_path() /
                   ("quillet-import-bench-" +
                    std::to_string(std::chrono::steady_clock::now().time_since_epoch().count()));
            fs::create_directories(path);
        }
        ~Dir() {
            // The error_code overload keeps a failed removal from throwing out of a destructor
            // during exit.
            std::error_code ignored;
            fs::remove_all(path, ignored);
        }
    } dir;
    return dir.path;
}

// The values are the second benchmark argument, so BeyondGbk must stay 1 for
// static_cast<Text>(state.range(1)) to pick it.
enum Text { Chinese = 0, BeyondGbk = 1 };

// A question and an answer of the kind operators write; the second kind is full of
// characters GBK lacks (Extension B ideographs, emoji), mixed with ordinary ones.
std::string question(int i, Text kind) {
    const std::string n = std::to_string(i);
    if (kind == Chinese) {
        return "问题" + n + "：如何办理退货和换货？";
    }
    return "𠀀𠀁问题" + n + "：😀如何𠀂𠀃办理退货😀？";
}
std::string answer(int i, Text kind) {
    const std::string n = std::to_string(i);
    if (kind == Chinese) {
        return "答案" + n + "：请在收到商品后七天内联系客服，" +
               "说明订单号和原因，我们会在一个工作日内处理。";
    }
    return "答案" + n + "：😀𠀀请在收到商品后𠀁𠀂七天内联系客服😀，" +
           "说明𠀃𠀄订单号和原因🙂，" + "我们会𠀅在一个工作日内处理𠀆𠀇。";
}

// An .xlsx of `rows` items with shared strings, deflated as Excel saves them.
std::string workbook(int rows, Text kind) {
    // The name carries both arguments: 10,000 Chinese rows gives kb10000-zh.xlsx and 100,000 of
    // the other kind gives kb100000-ext.xlsx.
    const fs::path path =
        folder() / ("kb" + std::to_string(rows) + (kind == Chinese ? "-zh" : "-ext") + ".xlsx");
    // A file already made for the same arguments is reused, so the import and LibreOffice runs
    // read identical bytes and each file is built once per run.
    if (fs::exists(path)) {
        return path.string();
    }
    const std::string ns = "http://schemas.openxmlformats.org/spreadsheetml/2006/main";
    const std::string rel = "http://schemas.openxmlformats.org/officeDocument/2006/relationships";
    const std::string pkg = "http://schemas.openxmlformats.org/package/2006/relationships";
    std::string sheet = "<worksheet xmlns=\"" + ns + "\"><sheetData>";
    std::string strings;
    int count = 0;
    // Each cell appends its text to the shared-string table and writes a cell that points at it.
    // The index is count before the increment, so the nth cell written refers to the nth <si>: row
    // 2, column B is the fifth cell, index 4.
    const auto cell = [&](const char* column, const std::string& n, const std::string& text) {
        strings += "<si><t>" + text + "</t></si>";
        sheet += std::string("<c r=\"") + column + n + "\" t=\"s\"><v>" + std::to_string(count++) +
                 "</v></c>";
    };
    // Row 1 is the header, so the loop runs to rows + 1 to give exactly `rows` data rows. Those
    // rows are numbered 2 to rows + 1 in their text.
    for (int r = 1; r <= rows + 1; ++r) {
        const std::string n = std::to_string(r);
        sheet += "<row r=\"" + n + "\">";
        cell("A", n, r == 1 ? "问题" : question(r, kind));
        cell("B", n, r == 1 ? "答案" : answer(r, kind));
        // The rows cycle through twenty categories, 分类0 to 分类19.
        cell("C", n, r == 1 ? "分类" : "分类" + std::to_string(r % 20));
        sheet += "</row>";
    }
    sheet += "</sheetData></worksheet>";
    // Six package parts: content types, the package relationship to the workbook, the workbook,
    // its relationships to the sheet and the shared strings, the sheet and the string table.
    const std::pair<const char*, std::string> parts[] = {
        {"[Content_Types].xml",
         "<Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\">"
         "<Default Extension=\"rels\" ContentType=\"application/"
         "vnd.openxmlformats-package.relationships+xml\"/>"
         "<Default Extension=\"xml\" ContentType=\"application/xml\"/>"
         "<Override PartName=\"/xl/workbook.xml\" ContentType=\"application/"
         "vnd.openxmlformats-officedocument.spreadsheetml.sheet.main+xml\"/>"
         "<Override PartName=\"/xl/worksheets/sheet1.xml\" ContentType=\"application/"
         "vnd.openxmlformats-officedocument.spreadsheetml.worksheet+xml\"/>"
         "<Override PartName=\"/xl/sharedStrings.xml\" ContentType=\"application/"
         "vnd.openxmlformats-officedocument.spreadsheetml.sharedStrings+xml\"/></Types>"},
        {"_rels/.rels", "<Relationships xmlns=\"" + pkg + "\"><Relationship Id=\"rId1\" Type=\"" +
                            rel + "/officeDocument\" Target=\"xl/workbook.xml\"/></Relationships>"},
        {"xl/workbook.xml", "<workbook xmlns=\"" + ns + "\" xmlns:r=\"" + rel +
                                "\"><sheets><sheet name=\"S\" sheetId=\"1\" r:id=\"rId1\"/>"
                                "</sheets></workbook>"},
        {"xl/_rels/workbook.xml.rels",
         "<Relationships xmlns=\"" + pkg + "\"><Relationship Id=\"rId1\" Type=\"" + rel +
             "/worksheet\" Target=\"worksheets/sheet1.xml\"/><Relationship Id=\"rId2\" Type=\"" +
             rel + "/sharedStrings\" Target=\"sharedStrings.xml\"/></Relationships>"},
        {"xl/worksheets/sheet1.xml", sheet},
        {"xl/sharedStrings.xml", "<sst xmlns=\"" + ns + "\">" + strings + "</sst>"},
    };
    zipFile zip = zipOpen64(path.string().c_str(), 0);
    for (const auto& [name, data] : parts) {
        // Each part is a new deflated entry at level 6 with no extra fields and no comment.
        zipOpenNewFileInZip(zip, name, nullptr, nullptr, 0, nullptr, 0, nullptr, Z_DEFLATED, 6);
        zipWriteInFileInZip(zip, data.data(), static_cast<unsigned>(data.size()));
        zipCloseFileInZip(zip);
    }
    zipClose(zip, nullptr);
    return path.string();
}

// The whole import into a fresh database file, as quillet-kb runs it: read, categories,
// pinyin, inserts, commit.
void BM_ImportWorkbook(benchmark::State& state) {
    // The first argument is the row count and the second is the Text kind.
    const int rows = static_cast<int>(state.range(0));
    const Text kind = static_cast<Text>(state.range(1));
    const std::string path = workbook(rows, kind);
    for (auto _ : state) {
        // Making the folder and initialising the store are not timed, so each timed span is the
        // import call alone.
        state.PauseTiming();
        const fs::path dir = folder() / "store";
        fs::remove_all(dir);
        fs::create_directories(dir);
        DataStore::Options options;
        options.programDirectory = dir.string() + "/";
        auto store = std::make_unique<DataStore>(options);
        store->initialise();
        StoreImportOwner owner(*store);
        state.ResumeTiming();
        // The import returns the number of rows it stored. Any other count marks the run as failed
        // and ends the loop.
        if (importKnowledgeWorkbook(*store, path, owner) != rows) {
            state.SkipWithError("the import failed");
            break;
        }
        state.PauseTiming();
        // Closing the store is left out of the timing as well.
        store.reset();
        state.ResumeTiming();
    }
    // Counting rows as items makes the report show rows imported per second.
    state.SetItemsProcessed(state.iterations() * rows);
}
// Four runs, {10,000, 100,000} × {Chinese, BeyondGbk}, timed by wall clock.
BENCHMARK(BM_ImportWorkbook)
    ->ArgsProduct({{10000, 100000}, {Chinese, BeyondGbk}})
    ->ArgNames({"rows", "beyondGbk"})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// LibreOffice (headless) turning the same .xlsx into CSV, start-up included.
void BM_LibreOfficeConversion(benchmark::State& state) {
    // The shell's command -v exits nonzero when soffice is not on the PATH, and the benchmark is
    // then skipped, not failed.
    if (std::system("command -v soffice >/dev/null 2>&1") != 0) {
        state.SkipWithError("LibreOffice (soffice) is not installed");
        return;
    }
    const std::string path =
        workbook(static_cast<int>(state.range(0)), static_cast<Text>(state.range(1)));
    const fs::path out = folder() / "lo-out";
    // Pointing UserInstallation at a profile under the bench folder keeps the conversions off the
    // user's own LibreOffice profile.
    const std::string profile = "file://" + (folder() / "lo-profile").string();
    // Both paths are single-quoted for the shell, so a folder with spaces still works.
    const std::string command = "soffice -env:UserInstallation=" + profile +
                                " --headless --norestore --convert-to csv --outdir '" +
                                out.string() + "' '" + path + "' >/dev/null 2>&1";
    // This first, untimed start's exit status is ignored.
    std::system(command.c_str()); // a fresh profile is set up on the first start
    for (auto _ : state) {
        if (std::system(command.c_str()) != 0) {
            state.SkipWithError("LibreOffice failed");
            break;
        }
    }
    // Items are the rows of the converted file, the same unit the import reports.
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
// Each run is pinned to two conversions.
BENCHMARK(BM_LibreOfficeConversion)
    ->ArgsProduct({{10000, 100000}, {Chinese, BeyondGbk}})
    ->ArgNames({"rows", "beyondGbk"})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(2);

} // namespace
} // namespace quillet
