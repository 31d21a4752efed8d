// Writes XML Spreadsheet documents (the XML form Excel opens as .xls) for the two exports.
#include "store/xml_spreadsheet.h"

#include "platform/file.h"
#include "platform/text.h"
#include "store/data_store.h"

namespace quillet {

// Shared with the xlsx writer. Here it passes through toGbkWithReferences, and there through
// cellXml.
const char* const kExportSheetName = "Quillet知识库";

// Cells are found by result column name through columnIndex, so the selected columns must carry
// the names in kKnowledgeExportColumns.
const char* const kKnowledgeExportSql =
    "select T_Corvel_Knowledge_Info.Title, T_Corvel_Knowledge_Info.Content,"
    "T_Corvel_Knowledge_Cate.Name from T_Corvel_Knowledge_Info  join T_Corvel_Knowledge_Cate on "
    "T_Corvel_Knowledge_Cate.cateid  = T_Corvel_Knowledge_Info.cateid order by "
    "T_Corvel_Knowledge_Info.cateid";
const std::vector<std::string> kKnowledgeExportColumns = {"Title", "Content", "Name"};
// Headings pair with columns by position: heading i labels column i.
const std::vector<std::string> kKnowledgeExportHeadings = {"问题", "答案", "分类"};

const char* const kNotesExportSql =
    "select T_Corvel_Note_Info.qq,Customer_Nick,T_Corvel_Note_Info.remark, "
    "T_Corvel_Note_Info.UpdateDate from T_Corvel_Note_Info left join T_Corvel_Customer_Info on "
    "T_Corvel_Customer_Info.qq = T_Corvel_Note_Info.qq order by  T_Corvel_Note_Info.qq";
// Four columns for four headings, matched by position.
const std::vector<std::string> kNotesExportColumns = {"qq", "Customer_Nick", "Remark",
                                                      "UpdateDate"};
const std::vector<std::string> kNotesExportHeadings = {"客户qq", "qq昵称", "备注", "更新时间"};

namespace {

// Each cell's text sits on a line of its own, so the CRLF before and after it become part of the
// Data content. XML parsing turns each into a line feed, which workbook_xml2003.cpp's reader drops
// as layout.
constexpr std::string_view kLineEnd = "\r\n";

// The 31 lines that open every document; the odd blanks are as Excel has always been given them.
const char* const kHeader[] = {
    "<?xml version=\"1.0\" encoding=\"gb2312\"?>",
    "<Workbook xmlns=\"urn:schemas-microsoft-com:office:spreadsheet\"",
    " xmlns:o=\"urn:schemas-microsoft-com:office:office\"",
    " xmlns:x=\"urn:schemas-    microsoft-com:office:excel\"",
    " xmlns:ss=\"urn:schemas-microsoft-com:office:spreadsheet\">",
    " <Styles>",
    " <Style ss:ID=\"Default\" ss:Name=\"Normal\">",
    " <Alignment ss:Vertical=\"Bottom\"/>",
    " <Borders/>",
    " <Font/>",
    " <Interior/>",
    " <NumberFormat/>",
    " <Protection/>",
    " </Style>",
    " <Style ss:ID=\"BoldColumn\">",
    " <Font x:Family=\"Swiss\" ss:Bold=\"1\"/>",
    " </Style>",
    " <Style     ss:ID=\"StringLiteral\">",
    " <NumberFormat ss:Format=\"@\"/>",
    " </Style>",
    " <Style ss:ID=\"Decimal\">",
    " <NumberFormat ss:Format=\"0.0000\"/>",
    " </Style>",
    " <Style ss:ID=\"Integer\">",
    " <NumberFormat ss:Format=\"0\"/>",
    " </Style>",
    " <Style ss:ID=\"DateLiteral\">",
    " <NumberFormat ss:Format=\"mm/dd/yyyy;@\"/>",
    " </Style>",
    " </Styles>",
    " ",
};
// The static_assert ties the table to the count of 31 named in its comment, so a line cannot be
// added or removed unnoticed.
static_assert(sizeof kHeader / sizeof kHeader[0] == 31);

void line(std::string& out, std::string_view text) {
    out.append(text);
    out.append(kLineEnd);
}

// Whether a double-byte code of code page 936 lies in the GB2312 repertoire (EUC-CN): the
// document declares "gb2312", so the characters GBK added (traditional forms, the euro sign,
// the extra symbols) must not appear as bytes.
bool gb2312Pair(unsigned lead, unsigned trail) {
    // Trail bytes outside 0xA1 to 0xFE are never accepted. cell renumbers the trail from 1: 0xA1
    // gives 1 and 0xFE gives 94.
    if (trail < 0xA1 || trail > 0xFE) {
        return false;
    }
    const unsigned cell = trail - 0xA0; // 1 to 94
    switch (lead) {
    case 0xA1:
    case 0xA3:
        return true;
    case 0xA2:
        return (cell >= 17 && cell <= 66) || (cell >= 69 && cell <= 78) ||
               (cell >= 81 && cell <= 92);
    case 0xA4:
        return cell <= 83;
    case 0xA5:
        return cell <= 86;
    case 0xA6:
        return cell <= 24 || (cell >= 33 && cell <= 56);
    case 0xA7:
        return cell <= 33 || (cell >= 49 && cell <= 81);
    case 0xA8:
        return cell <= 26 || (cell >= 37 && cell <= 73);
    case 0xA9:
        return cell >= 4 && cell <= 79;
    default:
        break;
    }
    // Leads 0xB0 to 0xF7 take every cell, except lead 0xD7 from cell 90 on. Lead 0xB0 with trail
    // 0xA1 (cell 1) passes, and lead 0xD7 with trail 0xFA (cell 90) fails. The other leads, 0xAA
    // to 0xAF and above 0xF7, give false.
    return lead >= 0xB0 && lead <= 0xF7 && !(lead == 0xD7 && cell >= 90);
}

// Whether code page 936 bytes hold GB2312 characters only.
bool allGb2312(std::string_view gbk) {
    // Bytes below 0x80 stand alone. Any other byte is a lead that needs a trail, so a lead at the
    // very end fails, and a valid pair advances i by two.
    for (std::size_t i = 0; i < gbk.size(); ++i) {
        const auto lead = static_cast<unsigned char>(gbk[i]);
        if (lead < 0x80) {
            continue;
        }
        if (i + 1 >= gbk.size() || !gb2312Pair(lead, static_cast<unsigned char>(gbk[i + 1]))) {
            return false;
        }
        ++i;
    }
    return true;
}

// Converts the single code point and accepts it only if it becomes exactly one GB2312 pair. A
// result of any other length counts as not encodable.
bool gb2312CanEncode(char32_t cp) {
    if (cp < 0x80) {
        return true;
    }
    if (!gbkCanEncode(cp)) {
        return false;
    }
    std::string utf8;
    appendUtf8(utf8, cp);
    const std::string gbk = utf8ToGbk(utf8);
    return gbk.size() == 2 &&
           gb2312Pair(static_cast<unsigned char>(gbk[0]), static_cast<unsigned char>(gbk[1]));
}

// Code page 936 bytes of a UTF-8 text, with a character reference for each character outside
// GB2312 (the encoding the document declares).
std::string toGbkWithReferences(std::string_view utf8) {
    // Fast path: when the whole text converts losslessly and stays within GB2312, its bytes are
    // returned unchanged.
    bool lossless = false;
    std::string gbk = utf8ToGbk(utf8, &lossless);
    if (lossless && allGb2312(gbk)) {
        return gbk;
    }
    std::string out;
    // Encodable characters gather in run and are converted together. A character that cannot be
    // encoded flushes the run and becomes a decimal reference: U+20AC becomes "&#8364;".
    std::string run; // characters that 936 holds, converted together
    for (std::size_t pos = 0; pos < utf8.size();) {
        const std::size_t start = pos;
        // A byte that is not UTF-8 reads as U+FFFD, which 936 cannot hold either.
        const char32_t cp = nextCodePoint(utf8, pos);
        if (gb2312CanEncode(cp)) {
            run.append(utf8.substr(start, pos - start));
            continue;
        }
        out += utf8ToGbk(run);
        run.clear();
        out += "&#" + std::to_string(static_cast<unsigned long>(cp)) + ";";
    }
    out += utf8ToGbk(run);
    return out;
}

// A cheap scan, so texts without markup skip the copy below.
bool needsReplacement(std::string_view text) {
    return text.find_first_of("&<>") != std::string_view::npos;
}

} // namespace

// Markup characters become full-width forms instead of entities, so a cell reads back with those
// forms, not the originals: "a&b" returns as "a＆b".
std::string spreadsheetCellText(std::string_view utf8) {
    if (!needsReplacement(utf8)) {
        return toGbkWithReferences(utf8);
    }
    std::string replaced;
    replaced.reserve(utf8.size() + 8);
    for (const char c : utf8) {
        switch (c) {
        case '&':
            replaced += "＆";
            break;
        case '>':
            replaced += "＞";
            break;
        case '<':
            replaced += "＜";
            break;
        default:
            replaced += c;
        }
    }
    // References are added only after the replacement, so the '&' that begins each reference stays
    // a real '&'.
    return toGbkWithReferences(replaced);
}

// The whole document is built in memory before anything is written. Its bytes are code page 936
// text plus ASCII markup, matching the header's gb2312 declaration.
std::string xmlSpreadsheetDocument(SqlQuery& query, const std::vector<std::string>& headings,
                                   const std::vector<std::string>& columnNames) {
    std::string out;
    for (const char* header : kHeader) {
        line(out, header);
    }
    // The sheet name is the only non-ASCII markup, so it alone needs converting.
    line(out, toGbkWithReferences(std::string("<Worksheet ss:Name=\"") + kExportSheetName + "\">"));
    line(out, "<Table>");
    line(out, "<Row>");
    for (const std::string& heading : headings) {
        line(out, "<Cell ss:StyleID=\"BoldColumn\"><Data ss:Type=\"String\">");
        line(out, toGbkWithReferences(heading));
        line(out, "</Data></Cell>");
    }
    line(out, "</Row>");
    std::vector<int> columns;
    while (!query.atEnd()) {
        // As in the xlsx writer, column indices are looked up once, at the first row, and a result
        // with no rows never looks them up. Unlike xlsx, no row limit applies.
        if (columns.empty()) {
            for (const std::string& name : columnNames) {
                columns.push_back(query.columnIndex(name));
            }
        }
        line(out, "<Row>");
        for (const int column : columns) {
            line(out, "<Cell ss:StyleID=\"StringLiteral\"><Data ss:Type=\"String\">");
            line(out, spreadsheetCellText(query.textField(column)));
            line(out, "</Data></Cell>");
        }
        line(out, "</Row>");
        query.advance();
    }
    line(out, "</Table>");
    line(out, " </Worksheet>");
    line(out, "</Workbook>");
    return out;
}

bool writeXmlSpreadsheet(const std::string& pathUtf8, SqlQuery& query,
                         const std::vector<std::string>& headings,
                         const std::vector<std::string>& columnNames) {
    // A query error thrown while building the document means writeFileAtomically is never called.
    return writeFileAtomically(pathUtf8, xmlSpreadsheetDocument(query, headings, columnNames));
}

namespace {
// No connection and any SqlError both return false, so callers never see query exceptions.
bool exportQuery(DataStore& store, const std::string& pathUtf8, const char* sql,
                 const std::vector<std::string>& headings,
                 const std::vector<std::string>& columns) {
    SQLiteConn* conn = store.connection();
    if (!conn) {
        return false;
    }
    try {
        SqlQuery query = conn->runQuery(sql);
        return writeXmlSpreadsheet(pathUtf8, query, headings, columns);
    } catch (const SqlError&) {
        return false;
    }
}
} // namespace

bool exportKnowledgeBase(DataStore& store, const std::string& pathUtf8) {
    return exportQuery(store, pathUtf8, kKnowledgeExportSql, kKnowledgeExportHeadings,
                       kKnowledgeExportColumns);
}

bool exportNotes(DataStore& store, const std::string& pathUtf8) {
    return exportQuery(store, pathUtf8, kNotesExportSql, kNotesExportHeadings, kNotesExportColumns);
}

} // namespace quillet
