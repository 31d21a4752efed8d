// The sheet's used range, the choice of reader by the file's content, and cell text forms.
#include "store/workbook_reader.h"

#include "platform/file.h"
#include "store/workbook_formats.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <exception>
#include <new>

namespace quillet {

// ---------------------------------------------------------------- SheetCells

std::size_t utf16Length(std::string_view utf8) {
    std::size_t n = 0;
    for (const char c : utf8) {
        const auto b = static_cast<unsigned char>(c);
        // Every lead byte starts a unit; those of four-byte sequences a surrogate pair.
        n += (b & 0xC0) != 0x80 ? 1 : 0;
        n += b >= 0xF0 ? 1 : 0;
    }
    return n;
}

void SheetCells::clear() {
    cells_.clear();
    rowStart_.clear();
    firstRow_ = firstColumn_ = rowCount_ = columnCount_ = 0;
    textBytes_ = 0;
}

void SheetCells::set(int row, int column, std::string text) {
    if (text.empty()) {
        return;
    }
    if (row < 1 || row > kMaxRows || column < 1 || column > kMaxColumns) {
        throw SheetLimitError("a cell lies beyond row 1,048,576 or column 16,384");
    }
    // A UTF-8 text has at least as many bytes as UTF-16 units: count only when it may matter.
    if (text.size() > kMaxCellCharacters && utf16Length(text) > kMaxCellCharacters) {
        throw SheetLimitError("a cell holds more than 32,767 characters (row " +
                              std::to_string(row) + ", column " + std::to_string(column) + ")");
    }
    textBytes_ += text.capacity();
    cells_.push_back({row, column, std::move(text)});
    // The texts and the list of cells, as large as it has grown.
    if (textBytes_ + cells_.capacity() * sizeof(Cell) > kMaxBytes) {
        cells_.clear();
        cells_.shrink_to_fit();
        throw SheetLimitError("the sheet holds more than 256 MB of text");
    }
}

void SheetCells::finish() {
    rowStart_.clear();
    if (cells_.empty()) {
        firstRow_ = firstColumn_ = rowCount_ = columnCount_ = 0;
        return;
    }
    // Readers deliver cells in sheet order almost always; sort only when they did not.
    const auto before = [](const Cell& a, const Cell& b) {
        return a.row != b.row ? a.row < b.row : a.column < b.column;
    };
    if (!std::is_sorted(cells_.begin(), cells_.end(), before)) {
        std::stable_sort(cells_.begin(), cells_.end(), before);
    }
    // A cell given twice keeps its last text.
    std::size_t kept = 0;
    for (std::size_t i = 0; i < cells_.size(); ++i) {
        if (kept > 0 && cells_[kept - 1].row == cells_[i].row &&
            cells_[kept - 1].column == cells_[i].column) {
            cells_[kept - 1].text = std::move(cells_[i].text);
        } else {
            if (kept != i) {
                cells_[kept] = std::move(cells_[i]);
            }
            ++kept;
        }
    }
    cells_.resize(kept);

    firstRow_ = cells_.front().row;
    const int lastRow = cells_.back().row;
    int firstColumn = cells_.front().column;
    int lastColumn = firstColumn;
    for (const Cell& c : cells_) {
        firstColumn = std::min(firstColumn, c.column);
        lastColumn = std::max(lastColumn, c.column);
    }
    firstColumn_ = firstColumn;
    rowCount_ = lastRow - firstRow_ + 1;
    columnCount_ = lastColumn - firstColumn + 1;

    rowStart_.assign(static_cast<std::size_t>(rowCount_) + 1, 0);
    std::size_t i = 0;
    for (int r = 0; r < rowCount_; ++r) {
        rowStart_[r] = static_cast<std::uint32_t>(i);
        while (i < cells_.size() && cells_[i].row == firstRow_ + r) {
            ++i;
        }
    }
    rowStart_[rowCount_] = static_cast<std::uint32_t>(cells_.size());
}

const std::string& SheetCells::text(int row, int column) const {
    static const std::string kEmpty;
    if (row < 1 || row > rowCount_ || column < 1) {
        return kEmpty;
    }
    const auto begin = cells_.begin() + rowStart_[row - 1];
    const auto end = cells_.begin() + rowStart_[row];
    const int wanted = firstColumn_ + column - 1;
    const auto it =
        std::lower_bound(begin, end, wanted, [](const Cell& c, int col) { return c.column < col; });
    return it != end && it->column == wanted ? it->text : kEmpty;
}

// ---------------------------------------------------------------- choosing the reader

namespace {

bool startsWith(const std::string& bytes, std::string_view prefix) {
    return bytes.size() >= prefix.size() && std::equal(prefix.begin(), prefix.end(), bytes.begin());
}

std::string lowerExtension(const std::string& path) {
    const std::size_t slash = path.find_last_of("/\\");
    const std::size_t dot = path.rfind('.');
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) {
        return {};
    }
    std::string ext = path.substr(dot + 1);
    for (char& c : ext) {
        if (c >= 'A' && c <= 'Z') {
            c = static_cast<char>(c - 'A' + 'a');
        }
    }
    return ext;
}

// An XML document starts, after an optional byte order mark and white space, with "<".
bool looksLikeXml(const std::string& bytes) {
    std::size_t i = 0;
    if (startsWith(bytes, "\xEF\xBB\xBF")) {
        i = 3;
    } else if (startsWith(bytes, "\xFF\xFE") || startsWith(bytes, "\xFE\xFF")) {
        return true; // UTF-16: only XML is read in that form; the parser decides
    }
    while (i < bytes.size() &&
           (bytes[i] == ' ' || bytes[i] == '\t' || bytes[i] == '\r' || bytes[i] == '\n')) {
        ++i;
    }
    return i < bytes.size() && bytes[i] == '<';
}

// The BOF record that opens a BIFF2, BIFF3 or BIFF4 worksheet saved without a compound file.
bool looksLikeLegacyBiff(const std::string& bytes) {
    // Record 0x0009, 0x0209 or 0x0409, little-endian, with a body of 4, 6 or 8 bytes.
    return bytes.size() >= 4 && bytes[0] == 0x09 &&
           (bytes[1] == 0x00 || bytes[1] == 0x02 || bytes[1] == 0x04) &&
           (bytes[2] == 0x04 || bytes[2] == 0x06 || bytes[2] == 0x08) && bytes[3] == 0x00;
}

} // namespace

namespace workbook {
WorkbookReadResult failure(WorkbookFormat format, WorkbookError error, std::string detail) {
    WorkbookReadResult r;
    r.format = format;
    r.error = error;
    r.detail = std::move(detail);
    return r;
}
} // namespace workbook

WorkbookReadResult readFirstSheet(const std::string& pathUtf8, SheetCells& cells) {
    using workbook::failure;
    cells.clear();
    std::string bytes;
    if (!readWholeFile(pathUtf8, bytes)) {
        return failure(WorkbookFormat::Unknown, WorkbookError::CannotOpen);
    }
    if (bytes.empty()) {
        return failure(WorkbookFormat::Unknown, WorkbookError::EmptyFile);
    }
    const std::string ext = lowerExtension(pathUtf8);
    WorkbookReadResult result;
    WorkbookFormat format = WorkbookFormat::Unknown;
    try {
        if (startsWith(bytes, "PK\x03\x04") ||
            startsWith(bytes, std::string_view("PK\x05\x06", 4))) {
            format = WorkbookFormat::Xlsx;
            result = workbook::readXlsx(bytes, cells);
        } else if (startsWith(bytes, "\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1") ||
                   looksLikeLegacyBiff(bytes)) {
            format = WorkbookFormat::Xls;
            result = workbook::readXls(bytes, cells);
        } else if (ext == "csv") {
            format = WorkbookFormat::Csv;
            result = workbook::readCsv(bytes, cells);
        } else if (ext == "txt") {
            // Excel's "text (tab delimited)" and "Unicode text".
            format = WorkbookFormat::Csv;
            result = workbook::readTabText(bytes, cells);
        } else if (looksLikeXml(bytes)) {
            format = WorkbookFormat::XmlSpreadsheet;
            result = workbook::readXmlSpreadsheet(bytes, cells);
        } else {
            result = failure(WorkbookFormat::Unknown, WorkbookError::UnknownType);
        }
    } catch (const SheetLimitError& e) {
        result = failure(format, WorkbookError::TooLarge, e.what());
    } catch (const std::bad_alloc&) {
        result = failure(format, WorkbookError::TooLarge);
    } catch (const std::exception& e) {
        // A reader's own fault on strange input: refuse the file rather than end the program.
        result = failure(format, WorkbookError::Damaged, e.what());
    }
    if (result.ok()) {
        cells.finish();
    } else {
        cells.clear();
    }
    return result;
}

const char* workbookFormatName(WorkbookFormat format) {
    switch (format) {
    case WorkbookFormat::XmlSpreadsheet:
        return "XML Spreadsheet 2003";
    case WorkbookFormat::Xlsx:
        return "Excel workbook (.xlsx)";
    case WorkbookFormat::Xls:
        return "Excel 97-2003 workbook (.xls)";
    case WorkbookFormat::Csv:
        return "CSV text";
    case WorkbookFormat::Unknown:
        break;
    }
    return "unknown";
}

std::string describeWorkbookError(const WorkbookReadResult& result) {
    std::string text;
    switch (result.error) {
    case WorkbookError::None:
        return "no error";
    case WorkbookError::CannotOpen:
        text = "the file cannot be opened (it is missing, unreadable or a folder)";
        break;
    case WorkbookError::EmptyFile:
        text = "the file is empty";
        break;
    case WorkbookError::UnknownType:
        text = "unknown file type: not an XML Spreadsheet 2003, .xlsx, .xls or .csv workbook";
        break;
    case WorkbookError::Damaged:
        text = std::string("the ") + workbookFormatName(result.format) +
               " file is damaged or incomplete";
        break;
    case WorkbookError::PasswordProtected:
        text = "the workbook is protected by a password; save a copy without one and import that";
        break;
    case WorkbookError::UnsupportedEncoding:
        text = "the text is neither UTF-8 nor GBK";
        break;
    case WorkbookError::TooLarge:
        text = "the workbook is too large to import";
        break;
    }
    if (!result.detail.empty()) {
        text += " (" + result.detail + ")";
    }
    return text;
}

// ---------------------------------------------------------------- cell texts

std::string formatGeneralNumber(double value) {
    if (!std::isfinite(value)) {
        return {};
    }
    if (value == 0) {
        return "0"; // also for -0
    }
    char buffer[40];
    std::snprintf(buffer, sizeof buffer, "%.15G", value);
    return buffer;
}

namespace {
// Civil date of a count of days from 1970-01-01 (proleptic Gregorian).
void civilFromDays(long long z, int& y, int& m, int& d) {
    z += 719468;
    const long long era = (z >= 0 ? z : z - 146096) / 146097;
    const long long doe = z - era * 146097;
    const long long yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const long long doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const long long mp = (5 * doy + 2) / 153;
    d = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
    m = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
    y = static_cast<int>(yoe + era * 400 + (m <= 2 ? 1 : 0));
}
} // namespace

std::string formatDateSerial(double serial, bool date1904) {
    // 2958466 is 10000-01-01, past the last date a spreadsheet shows.
    if (!std::isfinite(serial) || serial < 0 || serial >= 2958466) {
        return formatGeneralNumber(serial);
    }
    long long days = static_cast<long long>(std::floor(serial));
    long long seconds = std::llround((serial - static_cast<double>(days)) * 86400.0);
    if (seconds >= 86400) {
        ++days;
        seconds -= 86400;
    }
    char time[16];
    std::snprintf(time, sizeof time, "%02d:%02d:%02d", static_cast<int>(seconds / 3600),
                  static_cast<int>(seconds / 60 % 60), static_cast<int>(seconds % 60));
    // Day 0 of the 1900 system is no date: such a value is a time of day.
    if (days == 0 && !date1904) {
        return time;
    }
    int y = 1900;
    int m = 2;
    int d = 29;
    // The 1900 date system counts a 29 February 1900 that never was (serial 60).
    if (date1904 || days != 60) {
        // Days from 1970-01-01 to the serial's epoch: 1904-01-01, or 1899-12-30 for serials
        // after the phantom day and 1899-12-31 before it.
        const long long epoch = date1904 ? -24107 : (days > 60 ? -25569 : -25568);
        civilFromDays(epoch + days, y, m, d);
    }
    char date[16];
    std::snprintf(date, sizeof date, "%04d-%02d-%02d", y, m, d);
    return seconds == 0 ? std::string(date) : std::string(date) + " " + time;
}

} // namespace quillet
