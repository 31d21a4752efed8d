// The .xls reader on workbooks built record by record: every kind of cell, long shared strings
// over CONTINUE records, the order of sheets, protection, the limits, and damaged structures.
#include "platform/text.h"
#include "spreadsheet_fixtures.h"
#include "store/workbook_reader.h"
#include "support/temp_dir.h"
#include "support/xls_builder.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>

namespace quillet {
namespace {

namespace xls = test::xls;
using test::TempDir;

// Pairs the reader's result with the cells it filled, so a test can check both.
struct Read {
    WorkbookReadResult result;
    SheetCells cells;
};

// readFirstSheet takes a path, so the bytes go to a file in a fresh temporary directory first. The
// first sheet is then read into the returned cells.
Read readXlsBytes(const std::string& bytes) {
    TempDir dir;
    const std::string path = dir.file("book.xls");
    test::writeBytes(path, bytes);
    Read read;
    read.result = readFirstSheet(path, read.cells);
    return read;
}

// Reads four bytes at `at` as a little-endian number. The byte at at + 3 is shifted in first and
// ends up highest.
std::uint32_t u32(const std::string& s, std::size_t at) {
    std::uint32_t v = 0;
    for (int k = 3; k >= 0; --k) {
        v = v << 8 | static_cast<unsigned char>(s[at + k]);
    }
    return v;
}

// RK forms: an integer shifted by two with bit 1 set; bit 0 divides by 100; otherwise the high
// 30 bits of a double.
std::uint32_t rkInteger(int v, bool hundredths = false) {
    // For example, rkInteger(314, true) gives 314 << 2 | 3 = 1259, which is read as 314 / 100 and
    // shown as 3.14. The cast comes before the shift, so -7 keeps its two's complement bits.
    return static_cast<std::uint32_t>(v) << 2 | 2u | (hundredths ? 1u : 0u);
}
// Keeps only the top 32 bits of the double. It encodes exactly only values whose low 32 bits are
// zero and whose two lowest kept bits are clear, such as 1.5.
std::uint32_t rkDouble(double d) {
    std::uint64_t bits;
    std::memcpy(&bits, &d, sizeof bits);
    return static_cast<std::uint32_t>(bits >> 32);
}

TEST(XlsReader, EveryKindOfCellShowsAsASpreadsheetShowsIt) {
    // Cell formats: 0 General, 1 a built-in date, 2 a custom date, 3 a custom number format.
    const std::string globals = xls::format(164, u"yyyy\"年\"m\"月\"d\"日\"") +
                                xls::format(165, u"0.00\" m\"") + xls::xf(0) + xls::xf(14) +
                                xls::xf(164) + xls::xf(165) + xls::sst({u"共享", u"shared"});
    // Rows and columns count from 0 here. A number's optional last argument picks a format by its
    // position in the xf list above. mulRk starts at column 1, and each pair gives a format index
    // and a value. formulaSpecial's third argument chooses a string result (carried by the
    // following string record), a boolean, an error or an empty string.
    const std::string cells =
        xls::label(0, 0, u"label") + xls::label(0, 1, u"中文标签") + xls::labelSst(0, 2, 0) +
        xls::labelSst(0, 3, 1) + xls::number(1, 0, 3.14) + xls::number(1, 1, 13800138000.0) +
        xls::number(1, 2, 45296, 1) + xls::number(1, 3, 45296.75, 2) + xls::number(1, 4, 12.5, 3) +
        xls::rk(2, 0, rkInteger(42)) + xls::rk(2, 1, rkInteger(314, true)) +
        xls::rk(2, 2, rkDouble(1.5)) + xls::rk(2, 3, rkInteger(-7)) +
        xls::mulRk(3, 1, {{0, rkInteger(1)}, {1, rkInteger(45296)}, {0, rkInteger(250, true)}}) +
        xls::formula(4, 0, 0.1 + 0.2) + xls::formulaSpecial(4, 1, 0, 0) +
        xls::stringResult(u"公式文本") + xls::formulaSpecial(4, 2, 1, 1) +
        xls::formulaSpecial(4, 3, 2, 7) + xls::formulaSpecial(4, 4, 3, 0) +
        xls::boolErr(5, 0, 0, false) + xls::boolErr(5, 1, 1, false) + xls::boolErr(5, 2, 7, true);
    const Read read = readXlsBytes(xls::workbook(cells, globals));
    ASSERT_TRUE(read.result.ok()) << describeWorkbookError(read.result);
    EXPECT_EQ(read.result.format, WorkbookFormat::Xls);
    // 45296 in a date format shows as 2024-01-05, and 45296.75 adds 18:00:00. The large number
    // shows in full, not in exponent form, and 0.1 + 0.2 shows as 0.3. A boolErr record with its
    // error flag set leaves the cell empty. Column 4 in rows 1 and 4 makes the grid 6 by 5.
    const std::vector<std::vector<std::string>> expected = {
        {"label", "中文标签", "共享", "shared", ""},
        {"3.14", "13800138000", "2024-01-05", "2024-01-05 18:00:00", "12.5"},
        {"42", "3.14", "1.5", "-7", ""},
        {"", "1", "2024-01-05", "2.5", ""},
        {"0.3", "公式文本", "TRUE", "", ""}, // an error and an empty text leave no text
        {"FALSE", "TRUE", "", "", ""},
    };
    ASSERT_EQ(read.cells.rowCount(), 6);
    ASSERT_EQ(read.cells.columnCount(), 5);
    for (int r = 0; r < 6; ++r) {
        for (int c = 0; c < 5; ++c) {
            // The reader's rows and columns count from 1.
            EXPECT_EQ(read.cells.text(r + 1, c + 1), expected[r][c]) << r << "," << c;
        }
    }

    // The 1904 date system.
    const Read mac = readXlsBytes(
        xls::workbook(xls::number(0, 0, 0, 1),
                      xls::record(0x0022, std::string("\x01\x00", 2)) + xls::xf(0) + xls::xf(14)));
    // With record 0x0022 set to 1, serial 0 in the built-in date format must read as the first day
    // of 1904.
    ASSERT_TRUE(mac.result.ok()) << describeWorkbookError(mac.result);
    EXPECT_EQ(mac.cells.text(1, 1), "1904-01-01");
}

TEST(XlsReader, LongSharedStringsContinueOverRecords) {
    // 16400 one-byte characters and 8200 two-byte ones each fill 16400 bytes, more than one record
    // holds, so the builder has to carry them over CONTINUE records.
    const std::u16string ascii(16400, u'x');
    std::u16string chinese;
    for (int i = 0; i < 8200; ++i) {
        // Cycles through 500 consecutive code points starting at u'一'.
        chinese += static_cast<char16_t>(u'一' + i % 500);
    }
    // The longest string a cell may hold must still be accepted whole.
    const std::u16string longest(SheetCells::kMaxCellCharacters, u'中');
    const std::string cells = xls::labelSst(0, 0, 0) + xls::labelSst(0, 1, 1) +
                              xls::labelSst(0, 2, 2) + xls::labelSst(1, 0, 3);
    const Read read =
        readXlsBytes(xls::workbook(cells, xls::sst({u"short", ascii, chinese, longest})));
    ASSERT_TRUE(read.result.ok()) << describeWorkbookError(read.result);
    EXPECT_EQ(read.cells.text(1, 1), "short");
    EXPECT_EQ(read.cells.text(1, 2), toUtf8(ascii));
    EXPECT_EQ(read.cells.text(1, 3), toUtf8(chinese));
    EXPECT_EQ(read.cells.text(2, 1), toUtf8(longest));

    // A string whose characters start two bytes wide and continue one byte wide, as Excel
    // writes a string when the rest of it fits in Latin-1.
    std::string body;
    // A hand-built shared-string table: a total and unique count of 1, then a string of 6
    // characters. Its flag byte 1 marks two-byte characters, but this record holds only the first
    // two.
    xls::put32(body, 1);
    xls::put32(body, 1);
    xls::put16(body, 6);
    body += '\x01';
    xls::put16(body, u'汉');
    xls::put16(body, u'字');
    const std::string split =
        xls::record(0x00FC, body) + xls::record(0x003C, std::string("\0abcd", 5));
    const Read mixed = readXlsBytes(xls::workbook(xls::labelSst(0, 0, 0), split));
    ASSERT_TRUE(mixed.result.ok()) << describeWorkbookError(mixed.result);
    EXPECT_EQ(mixed.cells.text(1, 1), "汉字abcd");

    // One character past a cell's limit is refused, with the reason.
    const Read tooLong = readXlsBytes(
        xls::workbook(xls::labelSst(0, 0, 0),
                      xls::sst({std::u16string(SheetCells::kMaxCellCharacters + 1, u'a')})));
    // One character over kMaxCellCharacters fails the read as TooLarge, with the limit written
    // with a thousands separator in the message, and no cells are kept.
    EXPECT_EQ(tooLong.result.error, WorkbookError::TooLarge);
    EXPECT_NE(describeWorkbookError(tooLong.result).find("32,767"), std::string::npos);
    EXPECT_EQ(tooLong.cells.rowCount(), 0);
}

TEST(XlsReader, TheFirstWorksheetInWorkbookOrderIsRead) {
    // A chart sheet first; the first worksheet's cells lie last in the stream.
    const std::vector<xls::Sheet> sheets = {
        {u"图表", xls::label(0, 0, u"chart"), 2},
        {u"第一", xls::label(0, 0, u"first"), 0},
        {u"第二", xls::label(0, 0, u"second"), 0},
    };
    // The third field marks the chart sheet (2) and the worksheets (0). The order {2, 0, 1} writes
    // the sheets' cells in that order, so the first worksheet in workbook order comes last. Both
    // compound-file layouts must give the same answer.
    for (const bool mini : {false, true}) {
        SCOPED_TRACE(mini ? "in the mini stream" : "in regular sectors");
        const Read read = readXlsBytes(
            xls::compoundFile({{u"Workbook", xls::workbookStream(sheets, {}, {2, 0, 1})}}, mini));
        ASSERT_TRUE(read.result.ok()) << describeWorkbookError(read.result);
        EXPECT_EQ(read.cells.text(1, 1), "first");
    }

    const Read chartOnly =
        readXlsBytes(xls::compoundFile({{u"Workbook", xls::workbookStream({{u"c", {}, 2}})}}));
    ASSERT_TRUE(chartOnly.result.ok()) << describeWorkbookError(chartOnly.result);
    EXPECT_FALSE(chartOnly.result.hasSheet);

    // Cells of a chart embedded in the sheet are not the sheet's.
    const Read embedded = readXlsBytes(xls::workbook(xls::label(0, 0, u"mine") + xls::bof(0x0020) +
                                                     xls::label(5, 5, u"chart's") + xls::eof()));
    ASSERT_TRUE(embedded.result.ok()) << describeWorkbookError(embedded.result);
    EXPECT_EQ(embedded.cells.rowCount(), 1);
    EXPECT_EQ(embedded.cells.columnCount(), 1);
}

TEST(XlsReader, ProtectedAndForeignCompoundFilesAreRefused) {
    const Read locked = readXlsBytes(
        xls::workbook(xls::label(0, 0, u"secret"), xls::record(0x002F, std::string(54, '\x01'))));
    EXPECT_EQ(locked.result.error, WorkbookError::PasswordProtected);
    EXPECT_EQ(locked.cells.rowCount(), 0);

    // A compound file without a workbook stream is of an unknown type.
    const Read word = readXlsBytes(xls::compoundFile({{u"WordDocument", std::string(5000, 'w')}}));
    EXPECT_EQ(word.result.error, WorkbookError::UnknownType);

    const Read encrypted =
        readXlsBytes(xls::compoundFile({{u"EncryptionInfo", "x"}, {u"EncryptedPackage", "y"}}));
    EXPECT_EQ(encrypted.result.error, WorkbookError::PasswordProtected);
    EXPECT_EQ(encrypted.result.format, WorkbookFormat::Xlsx);
}

// Each case damages one structure of a good file; each must be refused as damaged, quickly and
// without reading outside the file (the sanitizer build runs this too).
TEST(XlsReader, DamagedStructuresAreRefused) {
    const std::string good =
        xls::workbook(xls::label(0, 0, u"a") + xls::labelSst(1, 0, 0), xls::sst({u"b"}));
    ASSERT_TRUE(readXlsBytes(good).result.ok());
    // Header field 0x30 holds the directory's first sector, and sector n starts at (n + 1) * 512
    // because the 512-byte header comes first. The workbook stream's entry is the second 128-byte
    // directory entry, after the root. It holds the stream's start sector at offset 116 and its
    // size at 120.
    const std::size_t dirAt = (u32(good, 0x30) + 1) * 512;
    const std::size_t streamEntry = dirAt + 128;
    const std::uint32_t streamStart = u32(good, streamEntry + 116);
    const std::size_t stream = (streamStart + 1) * 512;
    // The workbook stream's records: BOF (20 bytes), then the SST, then the BOUNDSHEET.
    const std::size_t sstAt = stream + 20;
    // The SST takes 4 bytes of header, 8 of counts and 4 for the string "b" (2 for the length, 1
    // for flags, 1 character). So BOUNDSHEET starts 16 bytes after it, and boundSheetAt + 4 is its
    // sheet offset field, just past its own header.
    const std::size_t boundSheetAt = sstAt + 4 + 8 + 4;

    using Mutation = std::function<void(std::string&)>;
    // sstAt + 2 is the SST's length field, and sstAt + 12 is the low byte of its string's length,
    // raised to 112 characters that the record cannot hold. The shared-string cell record (header
    // bytes FD 00 0A 00) keeps its string index 10 bytes in, after the header, row, column and
    // format. Setting it to 9 points past the only string.
    const std::pair<const char*, Mutation> cases[] = {
        {"directory start 0xFFFFFFFF", [](std::string& s) { xls::set32(s, 0x30, 0xFFFFFFFF); }},
        {"directory start past the end", [](std::string& s) { xls::set32(s, 0x30, 100000); }},
        {"allocation sectors claimed by the billion",
         [](std::string& s) { xls::set32(s, 0x2C, 0x7FFFFFFF); }},
        {"allocation sector number past the end",
         [](std::string& s) { xls::set32(s, 0x4C, 0xFFFFFFF0); }},
        {"sector chain in a loop",
         [&](std::string& s) { xls::set32(s, 512 + 4 * streamStart, streamStart); }},
        {"stream larger than the file",
         [&](std::string& s) { xls::set32(s, streamEntry + 120, 0xFFFFFFF0); }},
        {"stream start past the end",
         [&](std::string& s) { xls::set32(s, streamEntry + 116, 0x00FFFFFF); }},
        {"unknown sector size", [](std::string& s) { s[0x1E] = 30; }},
        {"no root entry", [&](std::string& s) { s[dirAt + 66] = 1; }},
        {"record longer than the stream",
         [&](std::string& s) { s[sstAt + 2] = '\xFF', s[sstAt + 3] = '\xFF'; }},
        {"string longer than its record", [&](std::string& s) { s[sstAt + 12] = '\x70'; }},
        {"sheet offset past the stream",
         [&](std::string& s) { xls::set32(s, boundSheetAt + 4, 0x7FFFFFFF); }},
        {"sheet offset into the globals",
         [&](std::string& s) { xls::set32(s, boundSheetAt + 4, 0); }},
        {"shared string index past the strings",
         [&](std::string& s) { s[s.find(std::string("\xFD\x00\x0A\x00", 4)) + 10] = 9; }},
        {"sheet without an end",
         [&](std::string& s) {
             // The last empty record with id 0x000A is the sheet's end; giving it another id
             // leaves the sheet unterminated.
             const std::size_t eof = s.rfind(std::string("\x0A\x00\x00\x00", 4));
             s[eof] = 0x0B;
         }},
    };
    for (const auto& [what, mutate] : cases) {
        SCOPED_TRACE(what);
        // Each case changes its own copy of the good file, so the mutations never add up.
        std::string bad = good;
        mutate(bad);
        const Read read = readXlsBytes(bad);
        EXPECT_EQ(read.result.error, WorkbookError::Damaged) << describeWorkbookError(read.result);
        // A damaged file must leave no cells behind, not a partial grid.
        EXPECT_EQ(read.cells.rowCount(), 0);
    }
}

} // namespace
} // namespace quillet
