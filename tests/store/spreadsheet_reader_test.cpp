// Reading workbooks: every format gives the same used range; bad files are refused, never half
// read.
#include "platform/text.h"
#include "spreadsheet_fixtures.h"
#include "store/workbook_formats.h"
#include "store/workbook_reader.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

namespace quillet {
namespace {

using test::kSampleTable;
using test::TempDir;
using test::workbookFixture;
using test::xlsxPackage;

// Cell indices are counted from the used range's first row and column, not from the sheet's own
// row 1, so the table always begins at the first filled cell; rowCount and columnCount give the
// loop bounds.
std::vector<std::vector<std::string>> tableOf(const SheetCells& cells) {
    std::vector<std::vector<std::string>> table;
    for (int r = 1; r <= cells.rowCount(); ++r) {
        table.emplace_back();
        for (int c = 1; c <= cells.columnCount(); ++c) {
            table.back().push_back(cells.text(r, c));
        }
    }
    return table;
}

// Keeps the outcome and the cells together, so a test can check the error and also that a refused
// file left no rows.
struct Read {
    WorkbookReadResult result;
    SheetCells cells;
};

Read readFile(const std::string& path) {
    Read read;
    // readFirstSheet fills the cells passed to it and returns the outcome; the cells stay empty
    // when the file is refused.
    read.result = readFirstSheet(path, read.cells);
    return read;
}

// The name's extension matters to the reader: the same bytes saved as .txt and as .csv are split
// differently. The TempDir is removed when this returns, after the cells have been read.
Read readBytes(const std::string& bytes, const std::string& name) {
    TempDir dir;
    test::writeBytes(dir.file(name), bytes);
    return readFile(dir.file(name));
}

// ---------------------------------------------------------------- what the formats hold

TEST(WorkbookReader, EverySavedFormOfTheSampleGivesTheSameTable) {
    // Each saved form is paired with the format the reader must report, so a file read by the
    // wrong reader fails even if its cells happen to match.
    const std::pair<const char*, WorkbookFormat> files[] = {
        {"kb_sample.xlsx", WorkbookFormat::Xlsx},
        {"kb_sample.xls", WorkbookFormat::Xls},
        {"kb_sample.xml", WorkbookFormat::XmlSpreadsheet},
        {"kb_sample_gb2312.xml", WorkbookFormat::XmlSpreadsheet},
        {"kb_sample.csv", WorkbookFormat::Csv},
        {"kb_sample_bom.csv", WorkbookFormat::Csv},
        {"kb_sample_gbk.csv", WorkbookFormat::Csv},
    };
    TempDir dir;
    // Each file is read on its own, and its fixture name appears in any failure message.
    for (const auto& [name, format] : files) {
        SCOPED_TRACE(name);
        // Under a Chinese name: every reader must open it.
        const std::string ext = std::string(name).substr(std::string(name).rfind('.'));
        const std::string path = dir.file("客服知识库 " + std::string(name) + ext);
        test::writeBytes(path, test::readBytes(workbookFixture(name)));
        const Read read = readFile(path);
        // A failed ASSERT ends the whole test, so formats later in the list are not checked after
        // one fails.
        ASSERT_TRUE(read.result.ok()) << describeWorkbookError(read.result);
        EXPECT_EQ(read.result.format, format);
        EXPECT_EQ(tableOf(read.cells), kSampleTable);
    }
}

// These fixtures leave rows 1 and 2 and column A empty, so the first filled cell is row 3, column
// 2.
TEST(WorkbookReader, UsedRangeStartsAtTheFirstFilledRowAndColumn) {
    for (const char* name : {"kb_offset.xlsx", "kb_offset.xls", "kb_offset.xml", "kb_offset.csv"}) {
        SCOPED_TRACE(name);
        const Read read = readFile(workbookFixture(name));
        ASSERT_TRUE(read.result.ok()) << describeWorkbookError(read.result);
        EXPECT_EQ(read.cells.firstRow(), 3);
        EXPECT_EQ(read.cells.firstColumn(), 2);
        const std::vector<std::vector<std::string>> expected = {
            {"问题", "答案", "分类"}, {"Q1", "A1", "C1"}, {"Q2", "A2", ""}};
        EXPECT_EQ(tableOf(read.cells), expected);
        EXPECT_EQ(read.cells.text(2, 4), ""); // beyond the used range
    }
}

// A blank sheet is a sheet with zero rows and hasSheet set. A workbook with no sheets at all is
// tested below.
TEST(WorkbookReader, BlankSheetsAndHeadingOnlySheetsAreReadable) {
    for (const char* ext : {".xlsx", ".xls", ".xml", ".csv"}) {
        SCOPED_TRACE(ext);
        const Read blank = readFile(workbookFixture(std::string("kb_blank") + ext));
        ASSERT_TRUE(blank.result.ok()) << describeWorkbookError(blank.result);
        EXPECT_TRUE(blank.result.hasSheet);
        EXPECT_EQ(blank.cells.rowCount(), 0);

        const Read heading = readFile(workbookFixture(std::string("kb_heading_only") + ext));
        ASSERT_TRUE(heading.result.ok()) << describeWorkbookError(heading.result);
        EXPECT_EQ(heading.cells.rowCount(), 1);
        // Column 3 of the one heading row, reached through used-range indices.
        EXPECT_EQ(heading.cells.text(1, 3), "分类");
    }
}

// The expected texts hold four-byte UTF-8 sequences, so every reader must keep characters that a
// two-byte-per-unit text cannot hold in a single unit.
TEST(WorkbookReader, CharactersBeyondGbkSurviveEveryFormat) {
    for (const char* ext : {".xlsx", ".xls", ".xml", ".csv"}) {
        SCOPED_TRACE(ext);
        const Read read = readFile(workbookFixture(std::string("kb_unicode") + ext));
        ASSERT_TRUE(read.result.ok()) << describeWorkbookError(read.result);
        EXPECT_EQ(read.cells.text(2, 1), "笑脸\xF0\x9F\x98\x80");
        EXPECT_EQ(read.cells.text(2, 2), "生僻字\xF0\xA0\xAE\xB7与\xF0\xAA\x9A\xA5");
    }
}

TEST(WorkbookReader, WorkbookWithoutSheetsIsReadableButHasNone) {
    // A Workbook element with no Worksheet is a valid file, not a Damaged one; only hasSheet tells
    // it apart from a blank sheet.
    const Read xml = readBytes(
        "<?xml version=\"1.0\"?><Workbook xmlns=\"urn:schemas-microsoft-com:office:spreadsheet\"/>",
        "none.xml");
    ASSERT_TRUE(xml.result.ok());
    EXPECT_FALSE(xml.result.hasSheet);
}

// ---------------------------------------------------------------- details of each format

TEST(WorkbookReader, XmlSpreadsheetIndexesMergesRichTextAndTypes) {
    // MergeAcross="1" makes the first cell take columns A and B, so the Boolean lands in C. Row
    // Index 4 leaves rows 2 and 3 empty, and Cell Index 2 puts the rich text in B. The Comment's
    // Data is not a value, and the second worksheet is never read.
    const std::string doc =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>"
        "<Workbook xmlns=\"urn:schemas-microsoft-com:office:spreadsheet\" "
        "xmlns:ss=\"urn:schemas-microsoft-com:office:spreadsheet\">"
        "<Worksheet ss:Name=\"One\"><Table>"
        "<Row><Cell ss:MergeAcross=\"1\"><Data ss:Type=\"String\">merged</Data></Cell>"
        "<Cell><Data ss:Type=\"Boolean\">1</Data></Cell></Row>"
        "<Row ss:Index=\"4\"><Cell ss:Index=\"2\"><ss:Data ss:Type=\"String\" "
        "xmlns=\"http://www.w3.org/TR/REC-html40\"><B>bold</B> text</ss:Data>"
        "<Comment><ss:Data>not a value</ss:Data></Comment></Cell>"
        "<Cell><Data ss:Type=\"Number\">0.30000000000000004</Data></Cell>"
        "<Cell><Data ss:Type=\"DateTime\">2024-03-01T08:05:00.000</Data></Cell>"
        "<Cell><Data ss:Type=\"Error\">#N/A</Data></Cell></Row>"
        "</Table></Worksheet>"
        "<Worksheet ss:Name=\"Two\"><Table><Row><Cell><Data ss:Type=\"String\">second sheet"
        "</Data></Cell></Row></Table></Worksheet></Workbook>";
    const Read read = readBytes(doc, "details.xml");
    ASSERT_TRUE(read.result.ok()) << describeWorkbookError(read.result);
    // Only four columns result: the error cell would be column E, but it leaves no text, so it
    // does not widen the used range.
    const std::vector<std::vector<std::string>> expected = {
        {"merged", "", "TRUE", ""},
        {"", "", "", ""},
        {"", "", "", ""},
        {"", "bold text", "0.3", "2024-03-01 08:05:00"}, // the error value leaves no text
    };
    EXPECT_EQ(tableOf(read.cells), expected);
}

TEST(WorkbookReader, XlsxInlineAndRichStringsEscapesBooleansAndDates) {
    // String 0 is plain text. In string 1 the runs are joined and the rPh phonetic run is dropped.
    // In string 2, _x000D_ becomes a carriage return and _x005F_ stands for a literal underscore,
    // so "_x005F_x0041_" reads back as "_x0041_".
    const std::string strings =
        "<si><t>plain</t></si>"
        "<si><r><t>rich </t></r><r><rPr><b/></rPr><t>text</t></r><rPh><t>phonetic</t></rPh></si>"
        "<si><t>line_x000D_break _x005F_x0041_</t></si>";
    // Cell s attributes index cellXfs, not cellStyleXfs: s=1 is custom format 164 (a date
    // pattern), s=2 is 165 (a number with a quoted unit), and s=3 is built-in 14.
    const std::string styles =
        "<numFmts><numFmt numFmtId=\"164\" formatCode=\"yyyy&quot;年&quot;m&quot;月&quot;\"/>"
        "<numFmt numFmtId=\"165\" formatCode=\"0.00&quot;m&quot;\"/></numFmts>"
        "<cellStyleXfs><xf numFmtId=\"14\"/></cellStyleXfs>"
        "<cellXfs><xf numFmtId=\"0\"/><xf numFmtId=\"164\"/>"
        "<xf numFmtId=\"165\"/><xf numFmtId=\"14\"/></cellXfs>";
    const std::string sheet =
        "<row r=\"1\"><c r=\"A1\" t=\"s\"><v>0</v></c><c r=\"B1\" t=\"s\"><v>1</v></c>"
        "<c r=\"C1\" t=\"s\"><v>2</v></c></row>"
        "<row><c t=\"inlineStr\"><is><t>inline</t></is></c><c t=\"b\"><v>1</v></c>"
        "<c t=\"e\"><v>#DIV/0!</v></c><c t=\"str\"><f>A1&amp;\"x\"</f><v>plainx</v></c></row>"
        "<row r=\"3\"><c r=\"A3\" s=\"1\"><v>45296</v></c><c r=\"B3\" s=\"2\"><v>12.5</v></c>"
        "<c r=\"C3\" s=\"3\"><v>45296.5</v></c><c r=\"D3\"><v>1E+20</v></c></row>";
    const Read read = readBytes(xlsxPackage(sheet, strings, styles), "details.xlsx");
    ASSERT_TRUE(read.result.ok()) << describeWorkbookError(read.result);
    // A custom date format still shows as an ISO date, and 45296.5 adds a 12:00:00 time. The
    // non-date custom format shows 12.5 plainly, without its unit.
    const std::vector<std::vector<std::string>> expected = {
        {"plain", "rich text", "line\rbreak _x0041_", ""},
        {"inline", "TRUE", "", "plainx"},
        {"2024-01-05", "12.5", "2024-01-05 12:00:00", "1E+20"},
    };
    EXPECT_EQ(tableOf(read.cells), expected);

    // With xlsxPackage's final flag set, serial 0 under format 14 reads 1904-01-01, so that flag
    // selects the 1904 date base.
    const Read mac =
        readBytes(xlsxPackage("<row><c s=\"1\"><v>0</v></c></row>", {},
                              "<cellXfs><xf numFmtId=\"0\"/><xf numFmtId=\"14\"/></cellXfs>", true),
                  "mac.xlsx");
    ASSERT_TRUE(mac.result.ok()) << describeWorkbookError(mac.result);
    EXPECT_EQ(mac.cells.text(1, 1), "1904-01-01");
}

// Categories repeat: one shared string stands in many cells, the same cell may be written
// twice, and an empty shared string keeps no cell.
TEST(WorkbookReader, XlsxSharedStringUsedByManyCells) {
    const std::string strings = "<si><t>分类一</t></si><si><t></t></si><si><t>问题</t></si>";
    // Shared string 1 is empty, so C1 and A2 hold no text. Row 3 writes A3 first with string 0 and
    // then with string 2.
    const std::string sheet =
        "<row r=\"1\"><c r=\"A1\" t=\"s\"><v>2</v></c><c r=\"B1\" t=\"s\"><v>0</v></c>"
        "<c r=\"C1\" t=\"s\"><v>1</v></c></row>"
        "<row r=\"2\"><c r=\"A2\" t=\"s\"><v>1</v></c><c r=\"B2\" t=\"s\"><v>0</v></c>"
        "<c r=\"C2\" t=\"s\"><v>0</v></c></row>"
        "<row r=\"3\"><c r=\"A3\" t=\"s\"><v>0</v></c><c r=\"B3\" t=\"s\"><v>2</v></c>"
        "<c r=\"A3\" t=\"s\"><v>2</v></c><c r=\"C3\" t=\"s\"><v>0</v></c></row>";
    const Read read = readBytes(xlsxPackage(sheet, strings), "shared.xlsx");
    ASSERT_TRUE(read.result.ok()) << describeWorkbookError(read.result);
    const std::vector<std::vector<std::string>> expected = {
        {"问题", "分类一", ""},
        {"", "分类一", "分类一"},
        {"问题", "问题", "分类一"}, // A3 written twice: the later text holds
    };
    EXPECT_EQ(tableOf(read.cells), expected);
}

TEST(WorkbookReader, LineEndsAroundATextStayUnlessTheyAreOurExportsLayout) {
    // Wraps one string value in a one-cell XML Spreadsheet workbook. Data goes in unescaped, so
    // the cases control whether line ends are literal bytes or character references.
    const auto cell = [](const std::string& data) {
        return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>"
               "<Workbook xmlns=\"urn:schemas-microsoft-com:office:spreadsheet\" "
               "xmlns:ss=\"urn:schemas-microsoft-com:office:spreadsheet\">"
               "<Worksheet ss:Name=\"S\"><Table><Row><Cell><Data ss:Type=\"String\">" +
               data + "</Data></Cell></Row></Table></Worksheet></Workbook>";
    };
    // Layout means a literal CRLF at both the start and the end. Only then are those two pairs
    // stripped; character references and bare LFs are always kept.
    const std::pair<std::string, std::string> cases[] = {
        {"&#10;abc&#10;", "\nabc\n"},   // written as Excel writes line ends: the text's own
        {"\r\nabc\r\n", "abc"},         // our export's layout
        {"\r\n\nabc\n\r\n", "\nabc\n"}, // our export of a text with its own line ends
        {"\r\nabc&#10;", "\nabc\n"},    // only one side laid out: nothing is layout
        {"\nabc", "\nabc"},
    };
    for (const auto& [data, expected] : cases) {
        const Read read = readBytes(cell(data), "lines.xml");
        ASSERT_TRUE(read.result.ok()) << describeWorkbookError(read.result);
        EXPECT_EQ(read.cells.text(1, 1), expected) << data;
    }
}

TEST(WorkbookReader, TabSeparatedTextInUtf8GbkAndUtf16) {
    // The second answer holds a comma. In a .txt file only tabs separate, so it stays one cell.
    const std::vector<std::vector<std::string>> expected = {{"问题", "答案", "分类"},
                                                            {"退货", "七天, 无理由", "售后"}};
    const std::string utf8 = "问题\t答案\t分类\r\n退货\t七天, 无理由\t售后\r\n";
    std::string utf16le = "\xFF\xFE";
    std::string utf16be = "\xFE\xFF";
    // fromUtf8 yields UTF-16 code units. Each unit is written low byte first after the FF FE mark,
    // and high byte first after FE FF.
    for (const char16_t unit : fromUtf8(utf8)) {
        utf16le += static_cast<char>(unit & 0xFF);
        utf16le += static_cast<char>(unit >> 8);
        utf16be += static_cast<char>(unit >> 8);
        utf16be += static_cast<char>(unit & 0xFF);
    }
    // All four encodings of the same text must give the same table, so the reader finds the
    // encoding from a BOM or from the bytes themselves.
    for (const std::string& bytes : {utf8, utf8ToGbk(utf8), utf16le, utf16be}) {
        const Read read = readBytes(bytes, "answers.txt");
        ASSERT_TRUE(read.result.ok()) << describeWorkbookError(read.result);
        EXPECT_EQ(tableOf(read.cells), expected);
    }
    // A CSV file still separates at commas, and UTF-16 there is still refused.
    EXPECT_EQ(readBytes(utf8, "answers.csv").cells.text(2, 1), "退货\t七天");
    EXPECT_FALSE(readBytes(utf16le, "answers.csv").result.ok());
    // Half a UTF-16 unit is not text.
    EXPECT_FALSE(readBytes(utf16le + "x", "answers.txt").result.ok());
}

TEST(WorkbookReader, CsvQuotesLineEndsAndUnfinishedRecords) {
    // Doubled quotes inside quotes stand for one quote. A quoted CRLF stays in the cell, while a
    // bare CR after x ends a record. The quote left open at end of input takes the rest as its
    // field, rather than refusing the file.
    const Read read =
        readBytes("a,\"b,\"\"c\"\"\"\r\n\"multi\r\nline\",x\ry,\"open quote", "t.csv");
    ASSERT_TRUE(read.result.ok()) << describeWorkbookError(read.result);
    const std::vector<std::vector<std::string>> expected = {
        {"a", "b,\"c\""}, {"multi\r\nline", "x"}, {"y", "open quote"}};
    EXPECT_EQ(tableOf(read.cells), expected);
}

TEST(CellText, NumbersAndDatesShowAsASpreadsheetShowsThem) {
    // 0.1 + 0.2 is not exactly 0.3 as a double, yet it shows as 0.3. Large whole numbers show all
    // their digits, very large or small ones use an exponent of at least two digits, and negative
    // zero shows as 0.
    const std::pair<double, const char*> numbers[] = {
        {0.1 + 0.2, "0.3"},
        {13800138000.0, "13800138000"},
        {-2.5, "-2.5"},
        {1e20, "1E+20"},
        {1.5e-7, "1.5E-07"},
        {-0.0, "0"},
        {123456789012345.0, "123456789012345"},
    };
    for (const auto& [value, text] : numbers) {
        EXPECT_EQ(formatGeneralNumber(value), text);
    }
    // Serial 60 reads as 1900-02-29, so serial 61 is 1900-03-01. A whole serial shows only a date,
    // and a pure fraction under the 1900 base only a time. A negative serial falls back to plain
    // number text. 0.99999999 of a day is 86399.999 seconds; rounding to the second carries it to
    // a full day, serial 1, with no time shown.
    const std::tuple<double, bool, const char*> dates[] = {
        {1, false, "1900-01-01"},          {59, false, "1900-02-28"},
        {60, false, "1900-02-29"},         {61, false, "1900-03-01"},
        {45296, false, "2024-01-05"},      {45296.75, false, "2024-01-05 18:00:00"},
        {0.5, false, "12:00:00"},          {0.5, true, "1904-01-01 12:00:00"},
        {1, true, "1904-01-02"},           {-1, false, "-1"},
        {0.99999999, false, "1900-01-01"},
    };
    for (const auto& [serial, date1904, text] : dates) {
        EXPECT_EQ(formatDateSerial(serial, date1904), text) << serial;
    }
    // A code is a date when it holds date or time letters outside quotes and escapes. The m in
    // "0.00\" m\"" is quoted and the d in "\\d0" is escaped, so neither counts. Bracketed parts
    // such as [h] still count.
    const std::pair<const char*, bool> formats[] = {
        {"yyyy/m/d", true},  {"[$-F800]dddd", true}, {"h:mm AM/PM", true},  {"[h]:mm", true},
        {"0.00%", false},    {"General", false},     {"0.00\" m\"", false}, {"[Red]#,##0", false},
        {"0.00E+00", false}, {"\\d0", false},
    };
    for (const auto& [code, isDate] : formats) {
        EXPECT_EQ(workbook::isDateFormatCode(code), isDate) << code;
    }
}

// ---------------------------------------------------------------- bad files

TEST(WorkbookReader, BadFilesAreRefusedWithTheirReason) {
    std::string xlsx = test::readBytes(workbookFixture("kb_sample.xlsx"));
    std::string xls = test::readBytes(workbookFixture("kb_sample.xls"));
    // An encrypted Office Open XML workbook is a compound file with an "EncryptedPackage"
    // stream (made here from the .xls by renaming its one stream of the same name length).
    std::string encrypted = xls;
    // The stream name as it sits in the compound file: eight characters of two bytes each, 16
    // bytes in all.
    const std::string workbookName("W\0o\0r\0k\0b\0o\0o\0k\0", 16);
    const std::size_t at = encrypted.find(workbookName);
    ASSERT_NE(at, std::string::npos);
    // Thirty-two bytes are overwritten from the start of the old name, its 16 bytes and the 16
    // after them, so the file keeps its length.
    encrypted.replace(at, 32, std::string("E\0n\0c\0r\0y\0p\0t\0e\0d\0P\0a\0c\0k\0a\0g\0e\0", 32));
    std::string flipped = xlsx;
    // XOR with 0x5A on 64 bytes from one third of the way in garbles the package's inner data
    // without changing its length.
    for (std::size_t i = flipped.size() / 3; i < flipped.size() / 3 + 64; ++i) {
        flipped[i] = static_cast<char>(flipped[i] ^ 0x5A);
    }
    // The content decides the type, not the extension: a PNG, plain notes or HTML saved as .xls
    // are all UnknownType. A NUL byte makes a .csv not text. The sst case points at shared string
    // 7 when only one exists, and the far case uses a row number one past the last row a sheet
    // holds.
    const std::tuple<std::string, std::string, WorkbookError> cases[] = {
        {"", "empty.xlsx", WorkbookError::EmptyFile},
        {std::string("\x89PNG\r\n\x1A\n\0\0\0\rIHDR", 16), "picture.xls",
         WorkbookError::UnknownType},
        {"just some notes", "notes.xls", WorkbookError::UnknownType},
        {"<html><body><table><tr><td>1</td></tr></table></body></html>", "web.xls",
         WorkbookError::UnknownType},
        {test::readBytes(workbookFixture("kb_sample.ods")), "kb.ods", WorkbookError::UnknownType},
        {std::string("a,b\0c", 5), "binary.csv", WorkbookError::UnknownType},
        {"\xFF\xFF\xFE\x80,x", "latin.csv", WorkbookError::UnsupportedEncoding},
        {test::readBytes(workbookFixture("kb_password.xls")), "locked.xls",
         WorkbookError::PasswordProtected},
        {encrypted, "locked.xlsx", WorkbookError::PasswordProtected},
        {xlsx.substr(0, xlsx.size() / 2), "half.xlsx", WorkbookError::Damaged},
        {flipped, "flipped.xlsx", WorkbookError::Damaged},
        {test::readBytes(workbookFixture("kb_sample.xml")).substr(0, 3000), "half.xml",
         WorkbookError::Damaged},
        {xls.substr(0, 1600), "half.xls", WorkbookError::Damaged},
        {xlsxPackage("<row><c t=\"s\"><v>7</v></c></row>", "<si><t>only</t></si>"), "sst.xlsx",
         WorkbookError::Damaged},
        {xlsxPackage("<row r=\"1048577\"><c><v>1</v></c></row>"), "far.xlsx",
         WorkbookError::Damaged},
    };
    for (const auto& [bytes, name, error] : cases) {
        SCOPED_TRACE(name);
        const Read read = readBytes(bytes, name);
        EXPECT_EQ(read.result.error, error) << describeWorkbookError(read.result);
        // Whatever the reason, a refused file leaves no rows behind.
        EXPECT_EQ(read.cells.rowCount(), 0);
    }
    const Read missing = readFile(workbookFixture("no such file.xlsx"));
    EXPECT_EQ(missing.result.error, WorkbookError::CannotOpen);
}

// A damaged workbook is refused or read whole: never a part of its rows.
TEST(WorkbookReader, TruncatedOrCorruptedWorkbooksAreNeverHalfRead) {
    for (const char* name : {"kb_sample.xlsx", "kb_sample.xls", "kb_sample.xml"}) {
        SCOPED_TRACE(name);
        const std::string good = test::readBytes(workbookFixture(name));
        TempDir dir;
        const std::string path = dir.file(name);
        int refused = 0;
        // A refused cut must leave no rows. An accepted one may have no rows, but if it has any,
        // it must have every row of the sample. refused counts refusals so the test can check that
        // damage is ever noticed.
        const auto check = [&](const std::string& bytes, const std::string& what) {
            test::writeBytes(path, bytes);
            SheetCells cells;
            const WorkbookReadResult result = readFirstSheet(path, cells);
            if (!result.ok()) {
                ++refused;
                EXPECT_EQ(cells.rowCount(), 0) << what;
            } else if (cells.rowCount() > 0) {
                EXPECT_EQ(cells.rowCount(), static_cast<int>(kSampleTable.size())) << what;
            }
        };
        // Cuts every 97 bytes from 1 up to one byte short of the whole file.
        for (std::size_t length = 1; length < good.size(); length += 97) {
            check(good.substr(0, length), "cut at " + std::to_string(length));
        }
        // Every 211 bytes, 8 bytes are XORed with 0xA5, keeping the whole damaged span inside the
        // file.
        for (std::size_t at = 0; at + 8 < good.size(); at += 211) {
            std::string bad = good;
            for (std::size_t k = at; k < at + 8; ++k) {
                bad[k] = static_cast<char>(bad[k] ^ 0xA5);
            }
            check(bad, "damaged at " + std::to_string(at));
        }
        // If no cut or flip was ever refused, the reader would be accepting damaged files.
        EXPECT_GT(refused, 0);
    }
}

} // namespace
} // namespace quillet

namespace quillet {
namespace {

// The limits of a sheet hold for every format, whatever the file claims.
TEST(WorkbookReader, EveryFormatRefusesCellsLongerThanACellHolds) {
    const auto xml2003 = [](const std::string& body) {
        return "<?xml version=\"1.0\"?><Workbook xmlns=\"urn:schemas-microsoft-com:office:"
               "spreadsheet\" xmlns:ss=\"urn:schemas-microsoft-com:office:spreadsheet\">"
               "<Worksheet ss:Name=\"A\"><Table>" +
               body + "</Table></Worksheet></Workbook>";
    };
    const auto xmlCell = [&](const std::string& text) {
        return xml2003("<Row><Cell><Data ss:Type=\"String\">" + text + "</Data></Cell></Row>");
    };
    const auto xlsxCell = [](const std::string& text) {
        return xlsxPackage("<row><c t=\"inlineStr\"><is><t>" + text + "</t></is></c></row>");
    };
    // kMaxCellCharacters copies of a three-byte UTF-8 character must still fit, so the limit
    // counts characters, not bytes.
    std::string chinese;
    for (std::size_t i = 0; i < SheetCells::kMaxCellCharacters; ++i) {
        chinese += "中";
    }
    const std::string fits(SheetCells::kMaxCellCharacters, 'a');
    const std::string over = fits + "a";
    // In the over.csv case, the too-long text is the second field of its row, so the check covers
    // every field, not just the first.
    const std::tuple<std::string, std::string, WorkbookError> cases[] = {
        {fits, "fits.csv", WorkbookError::None},
        {chinese, "chinese.csv", WorkbookError::None},
        {"x," + over, "over.csv", WorkbookError::TooLarge},
        {chinese + "中", "over_chinese.csv", WorkbookError::TooLarge},
        {xmlCell(fits), "fits.xml", WorkbookError::None},
        {xmlCell(over), "over.xml", WorkbookError::TooLarge},
        {xlsxCell(fits), "fits.xlsx", WorkbookError::None},
        {xlsxCell(over), "over.xlsx", WorkbookError::TooLarge},
    };
    for (const auto& [bytes, name, error] : cases) {
        SCOPED_TRACE(name);
        const Read read = readBytes(bytes, name);
        EXPECT_EQ(read.result.error, error) << describeWorkbookError(read.result);
        if (error != WorkbookError::None) {
            // A refusal's text must name the limit.
            EXPECT_NE(describeWorkbookError(read.result).find("32,767 characters"),
                      std::string::npos);
            EXPECT_EQ(read.cells.rowCount(), 0);
        }
    }
}

TEST(WorkbookReader, DeeplyNestedXmlIsRefusedEarly) {
    std::string deep = "<?xml version=\"1.0\"?><Workbook xmlns=\"urn:schemas-microsoft-com:office:"
                       "spreadsheet\">";
    // The 200000 nested elements are never closed. The expected error is about nesting, not the
    // file ending early, so depth is refused while the file is still being read.
    for (int i = 0; i < 200000; ++i) {
        deep += "<a>";
    }
    const Read xml = readBytes(deep, "deep.xml");
    EXPECT_EQ(xml.result.error, WorkbookError::Damaged);
    EXPECT_NE(describeWorkbookError(xml.result).find("nested"), std::string::npos)
        << describeWorkbookError(xml.result);

    std::string rows;
    for (int i = 0; i < 200000; ++i) {
        rows += "<x>";
    }
    // The same depth inside an xlsx sheet part is also refused as Damaged.
    const Read xlsx = readBytes(xlsxPackage(rows), "deep.xlsx");
    EXPECT_EQ(xlsx.result.error, WorkbookError::Damaged) << describeWorkbookError(xlsx.result);
}

} // namespace
} // namespace quillet
