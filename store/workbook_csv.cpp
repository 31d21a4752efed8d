// Reader of CSV text as spreadsheet programs save it: UTF-8 (with or without a byte order
// mark) or GBK, fields separated by commas, quoted fields with doubled quotes and line breaks.
#include "platform/text.h"
#include "store/workbook_formats.h"

namespace quillet::workbook {

namespace {
constexpr WorkbookFormat kFormat = WorkbookFormat::Csv;

bool startsWith(const std::string& bytes, std::string_view prefix) {
    return bytes.compare(0, prefix.size(), prefix) == 0;
}
} // namespace

WorkbookReadResult readCsv(const std::string& bytes, SheetCells& cells) {
    if (startsWith(bytes, "\xFF\xFE") || startsWith(bytes, "\xFE\xFF")) {
        return failure(kFormat, WorkbookError::UnsupportedEncoding, "UTF-16 text");
    }
    if (bytes.find('\0') != std::string::npos) {
        return failure(WorkbookFormat::Unknown, WorkbookError::UnknownType,
                       "named as CSV, but not text");
    }
    std::string converted;
    std::string_view text(bytes);
    if (startsWith(bytes, "\xEF\xBB\xBF")) {
        text.remove_prefix(3);
        if (!isValidUtf8(text)) {
            return failure(kFormat, WorkbookError::UnsupportedEncoding,
                           "marked as UTF-8 but holds other bytes");
        }
    } else if (!isValidUtf8(text)) {
        // Excel in a Chinese Windows saves CSV in the ANSI code page.
        bool ok = false;
        converted = gbkToUtf8(bytes, &ok);
        if (!ok) {
            return failure(kFormat, WorkbookError::UnsupportedEncoding);
        }
        text = converted;
    }

    long row = 1;
    long column = 1;
    std::string field;
    bool quoted = false;     // inside a quoted part of the field
    bool recordOpen = false; // the current record has begun
    bool tooMany = false;
    const auto endField = [&] {
        if (!field.empty() && (row > SheetCells::kMaxRows || column > SheetCells::kMaxColumns)) {
            tooMany = true;
        }
        cells.set(static_cast<int>(row), static_cast<int>(column), std::move(field));
        field.clear();
    };
    for (std::size_t i = 0; i < text.size() && !tooMany; ++i) {
        const char c = text[i];
        if (quoted) {
            if (c != '"') {
                field += c;
            } else if (i + 1 < text.size() && text[i + 1] == '"') {
                field += '"';
                ++i;
            } else {
                quoted = false;
            }
            continue;
        }
        recordOpen = true;
        if (c == '"' && field.empty()) {
            quoted = true;
        } else if (c == ',') {
            endField();
            ++column;
        } else if (c == '\r' || c == '\n') {
            if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') {
                ++i;
            }
            endField();
            recordOpen = false;
            column = 1;
            ++row;
        } else {
            field += c;
        }
    }
    if (recordOpen || quoted) {
        endField(); // the last record needs no line end; an open quote runs to the end
    }
    if (tooMany) {
        return failure(kFormat, WorkbookError::TooLarge, "more rows or columns than a sheet has");
    }
    WorkbookReadResult result;
    result.format = kFormat;
    return result;
}

} // namespace quillet::workbook
