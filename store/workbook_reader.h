// Reads the used range of a workbook's first sheet as text, whatever office suite saved it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace quillet {

// The cells of one sheet as UTF-8 texts, addressed as a spreadsheet addresses them: rows and
// columns count from 1. Empty texts are not kept, so the used range is the smallest rectangle
// holding every cell that has a value.
class SheetCells {
public:
    // Rows and columns beyond these are refused by the readers (the limits of Excel 2007).
    static constexpr int kMaxRows = 1048576;
    static constexpr int kMaxColumns = 16384;
    // Excel's own limit of a cell, in UTF-16 units.
    static constexpr std::size_t kMaxCellCharacters = 32767;
    // What the kept cells may take in memory, texts and bookkeeping together, whatever a file
    // claims: far above any knowledge base, far below what would hurt the machine.
    static constexpr std::uint64_t kMaxBytes = 256ULL << 20;

    void clear();
    // Keeps the text of one cell; a later text for the same cell replaces the earlier one.
    // Throws SheetLimitError for a cell beyond the sheet's limits, a text longer than a cell
    // holds, or more text than kMaxBytes.
    void set(int row, int column, std::string text);
    // What the kept cells take: their texts and the list of cells.
    std::uint64_t bytes() const { return textBytes_ + cells_.capacity() * sizeof(Cell); }
    // Sorts what was set and works out the used range; call once after the last set().
    void finish();

    bool empty() const { return cells_.empty(); }
    // The used range: its first row and column on the sheet, and its size.
    int firstRow() const { return firstRow_; }
    int firstColumn() const { return firstColumn_; }
    int rowCount() const { return rowCount_; }
    int columnCount() const { return columnCount_; }
    // The text at (row, column) of the used range, both from 1, as a range's Item(row, column)
    // gives it; a cell outside the sheet's values is empty.
    const std::string& text(int row, int column) const;
    std::size_t cellCount() const { return cells_.size(); }
    // While reading (before finish()): the text of the cell that was the `position`-th one kept,
    // counting from 0 (cellCount() before its set()).
    const std::string& keptText(std::size_t position) const { return cells_.at(position).text; }

private:
    struct Cell {
        int row;
        int column;
        std::string text;
    };

    std::vector<Cell> cells_;
    // For each row of the used range, the index of its first cell in cells_ (one extra at the end).
    std::vector<std::uint32_t> rowStart_;
    int firstRow_ = 0;
    int firstColumn_ = 0;
    int rowCount_ = 0;
    int columnCount_ = 0;
    std::uint64_t textBytes_ = 0;
};

// A sheet beyond what a sheet holds: the message says which limit, in English.
class SheetLimitError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The number of UTF-16 units of a UTF-8 text (as a spreadsheet counts a cell's characters).
std::size_t utf16Length(std::string_view utf8);

enum class WorkbookFormat {
    Unknown,
    XmlSpreadsheet, // XML Spreadsheet 2003 (what the export writes; often named .xls or .xml)
    Xlsx,           // Office Open XML workbook
    Xls,            // Excel 97-2003 binary workbook (BIFF, also the older BIFF2-5)
    Csv,
};

enum class WorkbookError {
    None,
    CannotOpen,          // missing, unreadable, or a folder
    EmptyFile,           // zero bytes
    UnknownType,         // not a workbook of a kind we read
    Damaged,             // a workbook, but corrupt or truncated
    PasswordProtected,   // encrypted with a password
    UnsupportedEncoding, // text that is neither UTF-8 nor GBK
    TooLarge,            // more than we are willing to unpack into memory
};

struct WorkbookReadResult {
    WorkbookFormat format = WorkbookFormat::Unknown;
    WorkbookError error = WorkbookError::None;
    // False for a readable workbook that has no sheet at all.
    bool hasSheet = true;
    // What exactly went wrong (a parser's message, a part name), for the operator's report.
    std::string detail;

    bool ok() const { return error == WorkbookError::None; }
};

// Reads the first sheet of the workbook at a UTF-8 path into `cells` (cleared first and
// finished). The format is told by the file's content; CSV, which has no mark of its own, is
// recognised by the extension .csv or .txt.
WorkbookReadResult readFirstSheet(const std::string& pathUtf8, SheetCells& cells);

// "XML Spreadsheet 2003", "Excel workbook (.xlsx)", ...
const char* workbookFormatName(WorkbookFormat format);
// A one-line English explanation of a failed read, e.g. "the file is damaged (...)".
std::string describeWorkbookError(const WorkbookReadResult& result);

// How a spreadsheet shows a number in the General format: up to 15 significant digits, no
// trailing zeros, "1E+20" for large and small magnitudes.
std::string formatGeneralNumber(double value);
// A date serial (days since 1899-12-30, or since 1904-01-01 with `date1904`) as
// "YYYY-MM-DD", "YYYY-MM-DD hh:mm:ss", or "hh:mm:ss" for a time without a date (below 1 in the
// 1900 system). Serials that are no date (negative, too large) are shown as numbers.
std::string formatDateSerial(double serial, bool date1904);

} // namespace quillet
