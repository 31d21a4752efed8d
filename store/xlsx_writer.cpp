// Writes the .xlsx export: the package parts as text, deflated into a ZIP archive with zlib.
#include "store/xlsx_writer.h"

#include "platform/file.h"
#include "platform/text.h"
#include "store/data_store.h"
#include "store/xml_spreadsheet.h"

#include <zlib.h>

#include <cctype>
#include <cstdint>
#include <cstdio>
#include <stdexcept>

namespace quillet {

// A path shorter than the five characters of ".xlsx" cannot end in it, so it falls back to the XML
// document. Otherwise only the last five characters are lower-cased and compared: "Out.XLSX" gives
// ".xlsx" and so Xlsx, and ".xlsx" alone also counts.
ExportFormat exportFormatFor(std::string_view path) {
    if (path.size() < 5) {
        return ExportFormat::XmlSpreadsheet;
    }
    std::string ext(path.substr(path.size() - 5));
    for (char& c : ext) {
        if (c >= 'A' && c <= 'Z') {
            c = static_cast<char>(c - 'A' + 'a');
        }
    }
    return ext == ".xlsx" ? ExportFormat::Xlsx : ExportFormat::XmlSpreadsheet;
}

// ---------------------------------------------------------------- ZIP

namespace {
// ZIP stores every number little-endian, so the low byte goes first; for example, 0x0800 is
// written as the bytes 00 08.
void put16(std::string& out, unsigned value) {
    out += static_cast<char>(value & 0xFF);
    out += static_cast<char>((value >> 8) & 0xFF);
}
// Two little-endian halves, low half first: 0x04034b50 comes out as the bytes 50 4B 03 04.
void put32(std::string& out, std::uint32_t value) {
    put16(out, value & 0xFFFF);
    put16(out, value >> 16);
}

// Window bits of -15 make zlib write raw deflate data with no zlib header or checksum, which is
// what ZIP method 8 stores. The caller computes the CRC-32 itself.
std::string deflateRaw(const std::string& bytes) {
    z_stream z{};
    if (deflateInit2(&z, Z_DEFAULT_COMPRESSION, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY) != Z_OK) {
        throw std::runtime_error("deflate cannot start");
    }
    // deflateBound gives room for the whole result, so one deflate call with Z_FINISH can complete
    // the stream. If it could not, rc is not Z_STREAM_END and the function throws.
    std::string out(deflateBound(&z, static_cast<uLong>(bytes.size())), '\0');
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(bytes.data()));
    z.avail_in = static_cast<uInt>(bytes.size());
    z.next_out = reinterpret_cast<Bytef*>(out.data());
    z.avail_out = static_cast<uInt>(out.size());
    const int rc = deflate(&z, Z_FINISH);
    // Trimming uses total_out before deflateEnd releases the stream; deflateEnd runs before the
    // throw, so zlib's state is freed on failure too.
    out.resize(z.total_out);
    deflateEnd(&z);
    if (rc != Z_STREAM_END) {
        throw std::runtime_error("deflate failed");
    }
    return out;
}

// 1980-01-01 00:00, the earliest time a ZIP entry can carry.
constexpr unsigned kDosTime = 0;
// DOS date bits: year minus 1980 in bits 9 to 15, month in bits 5 to 8, day in bits 0 to 4. Year
// offset 0, month 1 and day 1 give 33.
constexpr unsigned kDosDate = (0 << 9) | (1 << 5) | 1;
} // namespace

// Each entry is written as a local header, its name and its deflated bytes. A matching
// central-directory record, holding that header's offset, collects in a separate buffer. The
// buffer is appended after the last entry and followed by the end record that points to it.
std::string zipArchive(const std::vector<std::pair<std::string, std::string>>& entries) {
    std::string out;
    std::string central;
    for (const auto& [name, bytes] : entries) {
        // 0xFFFFFFFF is the value ZIP64 reserves in 32-bit fields, so every size and offset must
        // stay below it. Checking out.size() before an entry keeps that entry's header offset in
        // range.
        if (bytes.size() >= 0xFFFFFFFFull || out.size() >= 0xFFFFFFFFull) {
            throw std::length_error("the package is too large for a ZIP archive without ZIP64");
        }
        const std::string packed = deflateRaw(bytes);
        // The CRC covers the uncompressed bytes, as readers check it after inflating.
        const std::uint32_t crc = static_cast<std::uint32_t>(crc32(
            0, reinterpret_cast<const Bytef*>(bytes.data()), static_cast<uInt>(bytes.size())));
        const std::uint32_t offset = static_cast<std::uint32_t>(out.size());
        // Local file header signature, then version 2.0 (the minimum for deflate), general-purpose
        // flag bit 11 (names are UTF-8), method 8 (deflate), time, date, CRC and both sizes.
        put32(out, 0x04034b50);
        put16(out, 20);     // version needed
        put16(out, 0x0800); // names in UTF-8
        put16(out, 8);      // deflated
        put16(out, kDosTime);
        put16(out, kDosDate);
        put32(out, crc);
        put32(out, static_cast<std::uint32_t>(packed.size()));
        put32(out, static_cast<std::uint32_t>(bytes.size()));
        put16(out, static_cast<unsigned>(name.size()));
        put16(out, 0);
        out += name;
        out += packed;

        // The central record repeats the local header's fields and adds the offset of that local
        // header, through which readers find the entry.
        put32(central, 0x02014b50);
        put16(central, 20); // made by
        put16(central, 20);
        put16(central, 0x0800);
        put16(central, 8);
        put16(central, kDosTime);
        put16(central, kDosDate);
        put32(central, crc);
        put32(central, static_cast<std::uint32_t>(packed.size()));
        put32(central, static_cast<std::uint32_t>(bytes.size()));
        put16(central, static_cast<unsigned>(name.size()));
        put16(central, 0); // extra
        put16(central, 0); // comment
        put16(central, 0); // disk
        put16(central, 0); // internal attributes
        put32(central, 0); // external attributes
        put32(central, offset);
        central += name;
    }
    // The central directory's own offset is out.size(), so the total must also stay below the
    // ZIP64 marker.
    if (out.size() + central.size() >= 0xFFFFFFFFull) {
        throw std::length_error("the package is too large for a ZIP archive without ZIP64");
    }
    const std::uint32_t centralOffset = static_cast<std::uint32_t>(out.size());
    out += central;
    // End of central directory: disk numbers 0, the entry count for this disk and in total, the
    // directory's size and offset, and a comment length of 0.
    put32(out, 0x06054b50);
    put16(out, 0);
    put16(out, 0);
    put16(out, static_cast<unsigned>(entries.size()));
    put16(out, static_cast<unsigned>(entries.size()));
    put32(out, static_cast<std::uint32_t>(central.size()));
    put32(out, centralOffset);
    put16(out, 0);
    return out;
}

// ---------------------------------------------------------------- the package

namespace {
// The row limit of a sheet. The heading takes row 1, so at most 1048575 query rows fit.
constexpr int kMaxSheetRows = 1048576;

// Text as XML character data of a cell: markup characters as entities; characters XML 1.0
// cannot carry (controls other than tab and line breaks) and a literal "_x" that would read as
// such an escape in the form "_xHHHH_" that spreadsheet programs turn back into the character;
// bytes that are not UTF-8 as U+FFFD.
std::string cellXml(std::string_view utf8) {
    std::string out;
    out.reserve(utf8.size() + 16);
    for (std::size_t pos = 0; pos < utf8.size();) {
        const char32_t c = nextCodePoint(utf8, pos);
        // A continue inside this switch continues the for loop, so an escaped character skips the
        // appendUtf8 below.
        switch (c) {
        case '&':
            out += "&amp;";
            continue;
        case '<':
            out += "&lt;";
            continue;
        case '>':
            out += "&gt;";
            continue;
        case '\r':
            out += "&#13;"; // kept exactly: a bare CR would be read back as a line feed
            continue;
        default:
            break;
        }
        // XML 1.0 cannot carry these characters even as references, so they take the _xHHHH_ form
        // instead: 0x01 becomes "_x0001_".
        const bool control = c < 0x20 && c != '\t' && c != '\n';
        // nextCodePoint has already moved pos past the '_'. So pos, pos+1 to pos+4 and pos+5 must
        // hold 'x', four hex digits and '_'. For "_x0041_", only the leading '_' is written as
        // "_x005F_", giving "_x005F_x0041_", which reads back as the literal "_x0041_".
        const bool escapeLike = c == '_' && pos + 6 <= utf8.size() && utf8[pos] == 'x' &&
                                utf8[pos + 5] == '_' &&
                                std::isxdigit(static_cast<unsigned char>(utf8[pos + 1])) &&
                                std::isxdigit(static_cast<unsigned char>(utf8[pos + 2])) &&
                                std::isxdigit(static_cast<unsigned char>(utf8[pos + 3])) &&
                                std::isxdigit(static_cast<unsigned char>(utf8[pos + 4]));
        if (control || c == 0xFFFE || c == 0xFFFF || escapeLike) {
            char buf[16];
            std::snprintf(buf, sizeof buf, "_x%04X_", static_cast<unsigned>(c));
            out += buf;
            continue;
        }
        appendUtf8(out, c);
    }
    return out;
}

// Bijective base 26 on a 0-based column: 0 gives "A", 25 gives "Z". For 26, n = 27 yields 'A' with
// n = 1, then another 'A', giving "AA".
std::string columnName(std::size_t column) {
    std::string name;
    std::size_t n = column + 1;
    while (n > 0) {
        name.insert(name.begin(), static_cast<char>('A' + (n - 1) % 26));
        n = (n - 1) / 26;
    }
    return name;
}

// Every cell is an inline string, so no shared-strings part is needed. s="1" picks the second
// cellXfs entry in kStyles, the bold font; both entries use built-in number format 49, the text
// format "@".
void appendCell(std::string& sheet, std::size_t column, int row, std::string_view text, bool bold) {
    sheet += "<c r=\"" + columnName(column) + std::to_string(row) + "\" t=\"inlineStr\"";
    if (bold) {
        sheet += " s=\"1\"";
    }
    sheet += "><is><t xml:space=\"preserve\">";
    sheet += cellXml(text);
    sheet += "</t></is></c>";
}

const char* const kContentTypes =
    "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
    "<Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\">"
    "<Default Extension=\"rels\" "
    "ContentType=\"application/vnd.openxmlformats-package.relationships+xml\"/>"
    "<Default Extension=\"xml\" ContentType=\"application/xml\"/>"
    "<Override PartName=\"/xl/workbook.xml\" "
    "ContentType=\"application/vnd.openxmlformats-officedocument.spreadsheetml.sheet.main+xml\"/>"
    "<Override PartName=\"/xl/worksheets/sheet1.xml\" "
    "ContentType=\"application/vnd.openxmlformats-officedocument.spreadsheetml.worksheet+xml\"/>"
    "<Override PartName=\"/xl/styles.xml\" "
    "ContentType=\"application/vnd.openxmlformats-officedocument.spreadsheetml.styles+xml\"/>"
    "</Types>";

const char* const kPackageRels =
    "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
    "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
    "<Relationship Id=\"rId1\" "
    "Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument\" "
    "Target=\"xl/workbook.xml\"/></Relationships>";

const char* const kWorkbookRels =
    "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
    "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
    "<Relationship Id=\"rId1\" "
    "Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/worksheet\" "
    "Target=\"worksheets/sheet1.xml\"/>"
    "<Relationship Id=\"rId2\" "
    "Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/styles\" "
    "Target=\"styles.xml\"/></Relationships>";

// Style 0: normal text cells; style 1: the bold heading.
const char* const kStyles =
    "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
    "<styleSheet xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\">"
    "<numFmts count=\"0\"/>"
    "<fonts count=\"2\"><font><sz val=\"11\"/><name val=\"Calibri\"/></font>"
    "<font><b/><sz val=\"11\"/><name val=\"Calibri\"/></font></fonts>"
    "<fills count=\"2\"><fill><patternFill patternType=\"none\"/></fill>"
    "<fill><patternFill patternType=\"gray125\"/></fill></fills>"
    "<borders count=\"1\"><border><left/><right/><top/><bottom/><diagonal/></border></borders>"
    "<cellStyleXfs count=\"1\"><xf numFmtId=\"0\" fontId=\"0\" fillId=\"0\" borderId=\"0\"/>"
    "</cellStyleXfs>"
    "<cellXfs count=\"2\"><xf numFmtId=\"49\" fontId=\"0\" fillId=\"0\" borderId=\"0\" xfId=\"0\" "
    "applyNumberFormat=\"1\"/><xf numFmtId=\"49\" fontId=\"1\" fillId=\"0\" borderId=\"0\" "
    "xfId=\"0\" applyFont=\"1\" applyNumberFormat=\"1\"/></cellXfs>"
    "<cellStyles count=\"1\"><cellStyle name=\"Normal\" xfId=\"0\" builtinId=\"0\"/></cellStyles>"
    "</styleSheet>";
} // namespace

// Rows are built in one string and zipped only after the query is exhausted, so a SqlError leaves
// no output.
std::string xlsxWorkbook(SqlQuery& query, const std::vector<std::string>& headings,
                         const std::vector<std::string>& columnNames) {
    std::string sheet =
        "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
        "<worksheet xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\">"
        "<sheetData><row r=\"1\">";
    for (std::size_t c = 0; c < headings.size(); ++c) {
        appendCell(sheet, c, 1, headings[c], true);
    }
    sheet += "</row>";
    std::vector<int> columns;
    int row = 1;
    while (!query.atEnd()) {
        // Column indices are looked up once, at the first row. A query with no rows never looks
        // them up, and an unknown name then goes unnoticed.
        if (columns.empty()) {
            for (const std::string& name : columnNames) {
                columns.push_back(query.columnIndex(name));
            }
        }
        // The first data row becomes row 2, after the heading; row 1048577 would exceed the sheet
        // and throws instead.
        if (++row > kMaxSheetRows) {
            throw SqlError(kSqlWrapperError, "more rows than one sheet holds");
        }
        sheet += "<row r=\"" + std::to_string(row) + "\">";
        for (std::size_t c = 0; c < columns.size(); ++c) {
            appendCell(sheet, c, row, query.textField(columns[c]), false);
        }
        sheet += "</row>";
        // advance runs after the cells are read, since textField reads from the current row.
        query.advance();
    }
    sheet += "</sheetData></worksheet>";

    const std::string workbook =
        std::string("<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
                    "<workbook xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\" "
                    "xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/"
                    "relationships\"><sheets><sheet name=\"") +
        cellXml(kExportSheetName) + "\" sheetId=\"1\" r:id=\"rId1\"/></sheets></workbook>";
    // The names here must match the part names in kContentTypes and the targets in both
    // relationship parts.
    return zipArchive({{"[Content_Types].xml", kContentTypes},
                       {"_rels/.rels", kPackageRels},
                       {"xl/workbook.xml", workbook},
                       {"xl/_rels/workbook.xml.rels", kWorkbookRels},
                       {"xl/styles.xml", kStyles},
                       {"xl/worksheets/sheet1.xml", sheet}});
}

bool writeXlsxWorkbook(const std::string& pathUtf8, SqlQuery& query,
                       const std::vector<std::string>& headings,
                       const std::vector<std::string>& columnNames) {
    std::string bytes;
    // SqlError passes through so that callers can tell query failures apart. A std::length_error
    // from zipArchive, a deflate std::runtime_error or a std::bad_alloc becomes false, with
    // nothing written.
    try {
        bytes = xlsxWorkbook(query, headings, columnNames);
    } catch (const SqlError&) {
        throw;
    } catch (const std::exception&) {
        return false;
    }
    return writeFileAtomically(pathUtf8, bytes);
}

namespace {
// One export in the format the path's extension names.
bool exportAs(DataStore& store, const std::string& pathUtf8, const char* sql,
              const std::vector<std::string>& headings, const std::vector<std::string>& columns,
              bool (*xmlExport)(DataStore&, const std::string&)) {
    // The XML form is delegated entirely, including its own query. Only the xlsx path opens the
    // query here.
    if (exportFormatFor(pathUtf8) == ExportFormat::XmlSpreadsheet) {
        return xmlExport(store, pathUtf8);
    }
    SQLiteConn* conn = store.connection();
    if (!conn) {
        return false;
    }
    try {
        // A SqlError, from runQuery or rethrown by writeXlsxWorkbook, turns into false, so these
        // export functions report query failures and write failures alike as false.
        SqlQuery query = conn->runQuery(sql);
        return writeXlsxWorkbook(pathUtf8, query, headings, columns);
    } catch (const SqlError&) {
        return false;
    }
}
} // namespace

// Passes the plain XML export, so a non-.xlsx path produces the same file as exportKnowledgeBase.
bool exportKnowledgeBaseAs(DataStore& store, const std::string& pathUtf8) {
    return exportAs(store, pathUtf8, kKnowledgeExportSql, kKnowledgeExportHeadings,
                    kKnowledgeExportColumns, &exportKnowledgeBase);
}

bool exportNotesAs(DataStore& store, const std::string& pathUtf8) {
    return exportAs(store, pathUtf8, kNotesExportSql, kNotesExportHeadings, kNotesExportColumns,
                    &exportNotes);
}

} // namespace quillet
