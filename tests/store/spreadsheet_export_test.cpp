// The spreadsheet export: the exact document, the full-width replacements, nothing lost.
#include "platform/file.h"
#include "platform/text.h"
#include "store/xml_spreadsheet.h"
#include "support/store_fixture.h"

namespace quillet {
namespace {

// Export tests start from empty knowledge tables, so every row in a document is one the test
// inserted.
class ExportTest : public test::StoreTest {
protected:
    void SetUp() override {
        start();
        exec("delete from T_Corvel_Knowledge_Info");
        exec("delete from T_Corvel_Knowledge_Cate");
    }
    // The exported file as UTF-8 (its bytes are code page 936).
    std::string exported(bool (*exportFn)(DataStore&, const std::string&)) {
        // Writes the export to a fixed file in the fixture directory, then decodes it from code
        // page 936. The test fails if either step fails, and all comparisons run on the UTF-8
        // result.
        const std::string path = dir.file("export.xls");
        EXPECT_TRUE(exportFn(*store, path));
        bool ok = false;
        // ok reports whether every byte decoded, so a stray byte that is not GBK in the output
        // shows up here.
        const std::string utf8 = gbkToUtf8(test::readBytes(path), &ok);
        EXPECT_TRUE(ok);
        return utf8;
    }
};

// Every line of the document as it must be, before the data rows.
const char* const kDocumentStart =
    "<?xml version=\"1.0\" encoding=\"gb2312\"?>\r\n"
    "<Workbook xmlns=\"urn:schemas-microsoft-com:office:spreadsheet\"\r\n"
    " xmlns:o=\"urn:schemas-microsoft-com:office:office\"\r\n"
    " xmlns:x=\"urn:schemas-    microsoft-com:office:excel\"\r\n"
    " xmlns:ss=\"urn:schemas-microsoft-com:office:spreadsheet\">\r\n"
    " <Styles>\r\n"
    " <Style ss:ID=\"Default\" ss:Name=\"Normal\">\r\n"
    " <Alignment ss:Vertical=\"Bottom\"/>\r\n"
    " <Borders/>\r\n"
    " <Font/>\r\n"
    " <Interior/>\r\n"
    " <NumberFormat/>\r\n"
    " <Protection/>\r\n"
    " </Style>\r\n"
    " <Style ss:ID=\"BoldColumn\">\r\n"
    " <Font x:Family=\"Swiss\" ss:Bold=\"1\"/>\r\n"
    " </Style>\r\n"
    " <Style     ss:ID=\"StringLiteral\">\r\n"
    " <NumberFormat ss:Format=\"@\"/>\r\n"
    " </Style>\r\n"
    " <Style ss:ID=\"Decimal\">\r\n"
    " <NumberFormat ss:Format=\"0.0000\"/>\r\n"
    " </Style>\r\n"
    " <Style ss:ID=\"Integer\">\r\n"
    " <NumberFormat ss:Format=\"0\"/>\r\n"
    " </Style>\r\n"
    " <Style ss:ID=\"DateLiteral\">\r\n"
    " <NumberFormat ss:Format=\"mm/dd/yyyy;@\"/>\r\n"
    " </Style>\r\n"
    " </Styles>\r\n"
    " \r\n"
    "<Worksheet ss:Name=\"Quillet知识库\">\r\n"
    "<Table>\r\n"
    "<Row>\r\n";

// Heading cells use the bold style and data cells the string-literal style. In both, the text sits
// on its own line between CRLF breaks, so even an empty cell carries two line breaks.
std::string headingCell(const std::string& text) {
    return "<Cell ss:StyleID=\"BoldColumn\"><Data ss:Type=\"String\">\r\n" + text +
           "\r\n</Data></Cell>\r\n";
}
std::string cell(const std::string& text) {
    return "<Cell ss:StyleID=\"StringLiteral\"><Data ss:Type=\"String\">\r\n" + text +
           "\r\n</Data></Cell>\r\n";
}
// Every export ends with these three closing lines for the table, worksheet and workbook.
const char* const kDocumentEnd = "</Table>\r\n </Worksheet>\r\n</Workbook>\r\n";

// The CateId 2 item is expected before the CateId 5 one, although it was inserted second. The item
// whose CateId 9 has no category row is left out. <, & and > become full-width forms, while
// quotes, apostrophes and the CRLF inside an answer pass unchanged.
TEST_F(ExportTest, KnowledgeBaseDocumentIsExactlyTheKnownLayout) {
    exec("insert into T_Corvel_Knowledge_Cate (CateId, Name) values (2, '售后'), (5, '价格')");
    exec("insert into T_Corvel_Knowledge_Info (CateId, Title, Content) values "
         "(5, 'A<B', 'x & y > z'), (2, 'It''s \"ok\"', '退货\r\n流程'), "
         "(9, 'orphan', 'its category is gone')");
    const std::string expected = kDocumentStart + headingCell("问题") + headingCell("答案") +
                                 headingCell("分类") + "</Row>\r\n" + "<Row>\r\n" +
                                 cell("It's \"ok\"") + cell("退货\r\n流程") + cell("售后") +
                                 "</Row>\r\n" + "<Row>\r\n" + cell("A＜B") + cell("x ＆ y ＞ z") +
                                 cell("价格") + "</Row>\r\n" + kDocumentEnd;
    // Comparing the whole document pins every byte of the layout, so any change to the header or
    // spacing must change kDocumentStart too.
    EXPECT_EQ(exported(&exportKnowledgeBase), expected);
}

// With no items the table still has its heading row and nothing after it.
TEST_F(ExportTest, NoRowsGiveTheHeadingRowOnly) {
    EXPECT_EQ(exported(&exportKnowledgeBase), kDocumentStart + headingCell("问题") +
                                                  headingCell("答案") + headingCell("分类") +
                                                  "</Row>\r\n" + kDocumentEnd);
}

// A note whose qq has no customer row keeps its place with an empty nickname cell instead of being
// dropped.
TEST_F(ExportTest, NotesCarryTheirCustomersNickOrNothing) {
    exec("insert into T_Corvel_Customer_Info (qq, Customer_Nick) values ('10001', '小王')");
    exec("insert into T_Corvel_Note_Info (qq, Remark, UpdateDate) values "
         "('10001', '回访', '2024-01-05 09:00:00'), ('20002', '无名', '2024-01-06 10:00:00')");
    const std::string document = exported(&exportNotes);
    // Only the fixed prefix is checked on its own; the rest is compared as one string of heading
    // and data rows.
    EXPECT_EQ(document.substr(0, std::string(kDocumentStart).size()), kDocumentStart);
    const std::string rows = headingCell("客户qq") + headingCell("qq昵称") + headingCell("备注") +
                             headingCell("更新时间") + "</Row>\r\n" + "<Row>\r\n" + cell("10001") +
                             cell("小王") + cell("回访") + cell("2024-01-05 09:00:00") +
                             "</Row>\r\n" + "<Row>\r\n" + cell("20002") + cell("") + cell("无名") +
                             cell("2024-01-06 10:00:00") + "</Row>\r\n" + kDocumentEnd;
    EXPECT_EQ(document.substr(std::string(kDocumentStart).size()), rows);
}

// The result is code page 936 bytes. Markup characters become full-width forms and quotes stay. A
// character GBK cannot hold becomes a decimal character reference, and an invalid UTF-8 byte
// becomes &#65533;.
TEST(SpreadsheetCellText, ReplacesMarkupAndKeepsWhatGbkCannotHold) {
    const std::pair<const char*, const char*> cases[] = {
        {"a<b>&c", "a＜b＞＆c"},
        {"\"quoted\" 'text'", "\"quoted\" 'text'"},
        {"emoji \xF0\x9F\x98\x80!", "emoji &#128512;!"},
        {"& \xF0\xA0\xAE\xB7", "＆ &#134071;"},
        {"bad \xFF byte", "bad &#65533; byte"},
    };
    for (const auto& [utf8, expected] : cases) {
        // Expected values are written in UTF-8 and converted with utf8ToGbk, so the comparison
        // happens in the output encoding.
        EXPECT_EQ(spreadsheetCellText(utf8), utf8ToGbk(expected)) << utf8;
    }
}

// The document declares GB2312: characters that only GBK has (traditional forms, the euro
// sign, GBK's extra symbols and the user area) become references; GB2312 text stays bytes.
TEST(SpreadsheetCellText, WritesOnlyGb2312AsBytes) {
    const std::pair<const char*, const char*> cases[] = {
        {"客服 體驗", "客服 &#39636;&#39511;"},
        {"\xE2\x82\xAC"
         "5",
         "&#8364;5"},                 // € is 0x80 in 936
        {"\xE2\x85\xB0", "&#8560;"},  // ⅰ, GBK's A2A1
        {"\xEF\xB8\xB5", "&#65077;"}, // ︵, GBK's A6E0
        {"\xC4\x81\xE3\x84\x85\xE2\x91\xA0", "\xC4\x81\xE3\x84\x85\xE2\x91\xA0"}, // āㄅ①
        {"\xE9\xBD\x84", "\xE9\xBD\x84"}, // 齄, the last of GB2312
    };
    for (const auto& [utf8, expected] : cases) {
        EXPECT_EQ(spreadsheetCellText(utf8), utf8ToGbk(expected)) << utf8;
    }
    // Every byte pair of plain GB2312 text passes unchanged.
    const std::string plain = "问题，答案：分类（默认）。ａｂｃ　Ω—“引号”";
    // The line mixes Chinese and full-width punctuation, full-width letters, the ideographic space
    // and Greek. If any of them turned into a reference, this comparison would fail.
    EXPECT_EQ(spreadsheetCellText(plain), utf8ToGbk(plain));
}

// writeXmlSpreadsheet throws SqlError when a requested column is not in the query, and no file may
// be created. Exporting into a folder that does not exist returns false instead of throwing.
TEST_F(ExportTest, UnknownColumnOrUnwritablePathWritesNothing) {
    const std::string path = dir.file("never.xls");
    // The query yields only column One, so asking for Two is what makes the write throw.
    SqlQuery query = store->connection()->runQuery("select 1 as One");
    EXPECT_THROW(writeXmlSpreadsheet(path, query, {"h"}, {"Two"}), SqlError);
    EXPECT_FALSE(fileExists(path));
    EXPECT_FALSE(exportKnowledgeBase(*store, dir.file("no such folder/k.xls")));
}

// An export killed between writing and renaming leaves its temporary file; the next export
// removes it, and only what is ours and stale.
TEST_F(ExportTest, StaleTemporaryFilesOfAnEarlierExportAreRemoved) {
    const std::string path = dir.file("知识库.xls");
    const std::string stale = path + ".tmp2147483600"; // no process has that id
    // The kept files miss the stale pattern in different ways. One has a non-digit after ".tmp",
    // one has no digits at all, and the third belongs to another export target.
    const std::vector<std::string> kept = {path + ".tmpx1", path + ".tmp",
                                           dir.file("other.xls.tmp7")};
    test::writeBytes(stale, "half an export");
    for (const std::string& k : kept) {
        test::writeBytes(k, "not stale");
    }
    // Only this target's stale temporary file may go; the export itself must still succeed and
    // create the target.
    ASSERT_TRUE(exportKnowledgeBase(*store, path));
    EXPECT_TRUE(fileExists(path));
    EXPECT_FALSE(fileExists(stale));
    for (const std::string& k : kept) {
        EXPECT_TRUE(fileExists(k)) << k;
    }
}

} // namespace
} // namespace quillet
