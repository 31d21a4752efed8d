// The spreadsheet export: query rows written as an XML Spreadsheet document in code page 936.
#pragma once

#include "store/sql.h"

#include <string>
#include <string_view>
#include <vector>

namespace quillet {

class DataStore;

// The sheet name both exports use.
extern const char* const kExportSheetName;

// The statements, result columns and headings of the two exports.
extern const char* const kKnowledgeExportSql;
extern const std::vector<std::string> kKnowledgeExportColumns;
extern const std::vector<std::string> kKnowledgeExportHeadings;
extern const char* const kNotesExportSql;
extern const std::vector<std::string> kNotesExportColumns;
extern const std::vector<std::string> kNotesExportHeadings;

// A cell's text as the document holds it: "&", ">" and "<" become their full-width forms
// "＆", "＞" and "＜", and the text is in code page 936; a character outside GB2312, the
// encoding the document declares (an emoji, a traditional or rare character, the euro sign),
// is written as a numeric character reference ("&#128512;"), so nothing is lost and strict XML
// readers accept the file.
std::string spreadsheetCellText(std::string_view utf8);

// The whole document for the rows of `query`, from the row it stands on to its end: a heading
// row of `headings` (UTF-8), then one row per query row with the columns named by
// `columnNames`, found by exact name. An unknown column name or a failing query throws
// SqlError.
std::string xmlSpreadsheetDocument(SqlQuery& query, const std::vector<std::string>& headings,
                                   const std::vector<std::string>& columnNames);

// Writes that document to the file at a UTF-8 path, through a temporary file renamed into
// place: a failure leaves whatever was there before. False when the file cannot be written;
// query errors are thrown as SqlError before anything is written.
bool writeXmlSpreadsheet(const std::string& pathUtf8, SqlQuery& query,
                         const std::vector<std::string>& headings,
                         const std::vector<std::string>& columnNames);

// The knowledge manager's export of every answer with its category, and the note manager's
// export of every note with its customer's nick. False without a database connection or when
// the file cannot be written.
bool exportKnowledgeBase(DataStore& store, const std::string& pathUtf8);
bool exportNotes(DataStore& store, const std::string& pathUtf8);

} // namespace quillet
