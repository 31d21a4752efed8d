// The export as an Office Open XML workbook (.xlsx): the same sheet, headings and rows as the
// XML Spreadsheet document, every text in UTF-8 so nothing needs a substitute.
#pragma once

#include "store/sql.h"

#include <string>
#include <string_view>
#include <vector>

namespace quillet {

class DataStore;

// The formats an export can be written in; the file name's extension picks one.
enum class ExportFormat { XmlSpreadsheet, Xlsx };
// .xlsx (any letter case) gives Xlsx, every other name the XML Spreadsheet document.
ExportFormat exportFormatFor(std::string_view path);

// The bytes of the workbook: one sheet named as the XML export's, a bold heading row, then one
// row per query row with the columns named by `columnNames`, every cell an inline string. An
// unknown column name or a failing query throws SqlError; more rows than a sheet holds too.
std::string xlsxWorkbook(SqlQuery& query, const std::vector<std::string>& headings,
                         const std::vector<std::string>& columnNames);

// Writes the workbook through a temporary file renamed into place. False when the file cannot
// be written; query errors are thrown before anything is written.
bool writeXlsxWorkbook(const std::string& pathUtf8, SqlQuery& query,
                       const std::vector<std::string>& headings,
                       const std::vector<std::string>& columnNames);

// The knowledge export in the format the path's extension names. False without a database
// or when the file cannot be written.
bool exportKnowledgeBaseAs(DataStore& store, const std::string& pathUtf8);

// The notes export likewise.
bool exportNotesAs(DataStore& store, const std::string& pathUtf8);

// A ZIP archive of the given entries (name, bytes), each deflated, for the package.
std::string zipArchive(const std::vector<std::pair<std::string, std::string>>& entries);

} // namespace quillet
