// The .xlsx export: read back by our own import cell for cell, and chosen by the file name.
#include "platform/file.h"
#include "store/knowledge_import.h"
#include "store/workbook_reader.h"
#include "store/xlsx_writer.h"
#include "support/store_fixture.h"

#include <cstdlib>

namespace quillet {
namespace {

class XlsxExportTest : public test::StoreTest {
protected:
    // Each test starts with an empty knowledge table, so the exported rows are exactly the ones
    // the test adds.
    void SetUp() override {
        start();
        exec("delete from T_Corvel_Knowledge_Info");
    }
};

TEST(ExportFormat, TheExtensionPicksTheFormat) {
    // Only the final extension counts, compared without regard to case. Any other name, including
    // a bare "xlsx" with no dot, gets the XML Spreadsheet format.
    EXPECT_EQ(exportFormatFor("a.xlsx"), ExportFormat::Xlsx);
    EXPECT_EQ(exportFormatFor("C:\\dir\\A.XLSX"), ExportFormat::Xlsx);
    EXPECT_EQ(exportFormatFor("a.xls"), ExportFormat::XmlSpreadsheet);
    EXPECT_EQ(exportFormatFor("a.xlsx.bak"), ExportFormat::XmlSpreadsheet);
    EXPECT_EQ(exportFormatFor("xlsx"), ExportFormat::XmlSpreadsheet);
}

TEST_F(XlsxExportTest, EveryCellComesBackThroughOurOwnImport) {
    // The texts include line breaks in both forms, XML special characters, and text shaped like
    // the format's _xHHHH_ escape. They also include leading and trailing whitespace, control
    // characters and characters beyond the Basic Multilingual Plane. Each must read back
    // unchanged.
    const std::vector<std::pair<std::string, std::string>> rows = {
        {"退款怎么办？", "请在订单页点“退款”。\n第二行\r\n第三行"},
        {"emoji \xF0\x9F\x98\x80", "a<b>&c \"q\" 'a' _x0041_ tab\there"},
        {"\n\nleading and trailing\n", "  blanks  "},
        {"ctrl \x01\x1F end", "體驗 € \xF0\xA0\xAE\xB7"},
    };
    for (const auto& [title, content] : rows) {
        store->addKnowledgeItemEx(title, content, 1, 0);
    }
    const std::string path = dir.file("kb.xlsx");
    ASSERT_TRUE(exportKnowledgeBaseAs(*store, path));
    // An .xlsx file is a zip archive, and its bytes begin with "PK".
    ASSERT_EQ(test::readBytes(path).substr(0, 2), "PK");

    SheetCells cells;
    const WorkbookReadResult read = readFirstSheet(path, cells);
    ASSERT_TRUE(read.ok()) << describeWorkbookError(read);
    // A heading row comes first, then one row per item in the order added, each with title,
    // content and category.
    ASSERT_EQ(cells.rowCount(), 1 + static_cast<int>(rows.size()));
    EXPECT_EQ(cells.text(1, 1), "问题");
    EXPECT_EQ(cells.text(1, 2), "答案");
    EXPECT_EQ(cells.text(1, 3), "分类");
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const int r = static_cast<int>(i) + 2;
        EXPECT_EQ(cells.text(r, 1), rows[i].first) << r;
        EXPECT_EQ(cells.text(r, 2), rows[i].second) << r;
        EXPECT_EQ(cells.text(r, 3), "默认分类") << r;
    }

    // And the import takes the whole file back.
    exec("delete from T_Corvel_Knowledge_Info");
    StoreImportOwner owner(*store);
    // The import counts only the data rows, not the heading, and the content with XML special
    // characters comes back intact.
    EXPECT_EQ(importKnowledgeWorkbook(*store, path, owner), static_cast<int>(rows.size()));
    EXPECT_EQ(text("select Content from T_Corvel_Knowledge_Info where Title like 'emoji%'"),
              rows[1].second);
}

TEST_F(XlsxExportTest, NotesComeBackCellForCell) {
    // The doubled quotes are SQL escapes, so the stored nickname holds a single apostrophe.
    exec("insert into T_Corvel_Customer_Info (UserID, qq, Customer_Nick) values "
         "(7, '10001', 'Tom''s 店')");
    exec("insert into T_Corvel_Note_Info (NoteId, userid, qq, Remark, UpdateDate) values "
         "(1, 7, '10001', '回电 \xF0\x9F\x98\x80 it''s', '2026-12-13 09:00:00')");
    const std::string path = dir.file("notes.xlsx");
    ASSERT_TRUE(exportNotesAs(*store, path));
    SheetCells cells;
    const WorkbookReadResult read = readFirstSheet(path, cells);
    ASSERT_TRUE(read.ok()) << describeWorkbookError(read);
    // The export holds the heading plus the single note, with the customer's nickname beside the
    // note's text.
    ASSERT_EQ(cells.rowCount(), 2);
    EXPECT_EQ(cells.text(1, 1), "客户qq");
    EXPECT_EQ(cells.text(2, 1), "10001");
    EXPECT_EQ(cells.text(2, 2), "Tom's 店");
    EXPECT_EQ(cells.text(2, 3), "回电 \xF0\x9F\x98\x80 it's");
    // An .xls name still gets the XML Spreadsheet document.
    ASSERT_TRUE(exportNotesAs(*store, dir.file("notes.xls")));
    // The XML document's bytes begin with its declaration.
    EXPECT_EQ(test::readBytes(dir.file("notes.xls")).substr(0, 5), "<?xml");
}

TEST_F(XlsxExportTest, XlsNamesStillGetTheXmlDocument) {
    store->addKnowledgeItemEx("q", "a", 1, 0);
    const std::string path = dir.file("kb.xls");
    ASSERT_TRUE(exportKnowledgeBaseAs(*store, path));
    EXPECT_EQ(test::readBytes(path).substr(0, 5), "<?xml");
    // Exporting into a folder that does not exist reports failure.
    EXPECT_FALSE(exportKnowledgeBaseAs(*store, dir.file("no such folder/k.xlsx")));
}

TEST(XlsxWorkbook, NoRowsGiveTheHeadingRowOnly) {
    SqlDatabase db;
    db.open(":memory:");
    // The condition "where 0" gives a query with a column A but no rows. The workbook is built
    // from the query, the headings and the column names.
    SqlQuery none = db.runQuery("select 1 as A where 0");
    const std::string bytes = xlsxWorkbook(none, {"h"}, {"A"});
    test::TempDir dir;
    const std::string path = dir.file("empty.xlsx");
    ASSERT_TRUE(writeFileAtomically(path, bytes));
    SheetCells cells;
    ASSERT_TRUE(readFirstSheet(path, cells).ok());
    EXPECT_EQ(cells.rowCount(), 1);
    // With no rows, the heading row is still written.
    EXPECT_EQ(cells.text(1, 1), "h");
}

} // namespace
} // namespace quillet
